#include "einvoice/jbig2_image.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <jbig2.h>
// jbig2.h defines `inline` away where it is not a macro; C++ needs the keyword.
#undef inline

namespace jbig2_image {

namespace {

// An allocator that refuses to go past a byte budget, so a page header that
// promises a huge page costs nothing: the decoder fails its allocation.
struct Budget
{
    Jbig2Allocator base;
    size_t left;
    size_t largest = 0; // the largest block asked for while `watching`
    bool watching = false;
};

// Each block carries its size in front, so free and realloc can give it back.
constexpr size_t kHeader = alignof(std::max_align_t);

void* budgetAlloc(Jbig2Allocator* a, size_t size)
{
    auto* budget = reinterpret_cast<Budget*>(a);
    if (size > budget->left)
        return nullptr;
    if (budget->watching && size > budget->largest)
        budget->largest = size;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    budget->left -= size;
    return block + kHeader;
}

void budgetFree(Jbig2Allocator* a, void* p)
{
    if (!p)
        return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    reinterpret_cast<Budget*>(a)->left += size;
    std::free(block);
}

void* budgetRealloc(Jbig2Allocator* a, void* p, size_t size)
{
    if (!p)
        return budgetAlloc(a, size);
    size_t old = 0;
    std::memcpy(&old, static_cast<unsigned char*>(p) - kHeader, sizeof old);
    void* fresh = budgetAlloc(a, size);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, p, old < size ? old : size);
    budgetFree(a, p);
    return fresh;
}

// The decoder's messages are not the user's: a file that fails is a file
// without a readable picture.
void quiet(void*, const char*, Jbig2Severity, uint32_t) {}

// One segment of a sequential stream as the decoder is fed it: its bytes
// end at `end`; a text region says what it costs.
struct Piece
{
    qint64 end = 0;
    int type = 0;
    double instances = 0; // a text region's
    double area = 0;      // a text region's pixels
};

// What placing the symbols of text regions may cost, in pixels drawn: some
// seconds of work at most, far beyond any picture of a code (a QR code's
// modules, a few tens of thousands of small symbols).
constexpr double kMaxTextWork = 2e10;

bool isTextRegion(int type)
{
    return type == 4 || type == 6 || type == 7;
}

QImage decode(const QByteArray& bytes, Jbig2Options options, double pixelsLeft,
              const std::vector<Piece>& pieces, qint64 firstPiece, const std::atomic<bool>* stop)
{
    // The page's bits and about as much again for the decoder's own work.
    Budget budget{{budgetAlloc, budgetFree, budgetRealloc},
                  static_cast<size_t>(pixelsLeft / 8 * 2) + (1u << 20)};
    Jbig2Ctx* ctx = jbig2_ctx_new(&budget.base, options, nullptr, quiet, nullptr);
    if (!ctx)
        return {};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    // The segments one at a time: between them a stop is heard, and before a
    // text region its cost is weighed by the largest symbol the dictionaries
    // before it made (an allocation of that symbol's rows).
    // A file cut short in its own header has no segment to feed.
    qint64 at = std::min<qint64>(firstPiece, bytes.size());
    bool fed = jbig2_data_in(ctx, data, static_cast<size_t>(at)) >= 0;
    for (const Piece& piece : pieces) {
        if (!fed || (stop && stop->load())) {
            fed = false;
            break;
        }
        if (isTextRegion(piece.type)) {
            const double symbol = 8.0 * static_cast<double>(budget.largest);
            if (piece.instances * std::min(symbol, piece.area) > kMaxTextWork) {
                fed = false;
                break;
            }
        }
        budget.watching = piece.type == 0;
        fed = jbig2_data_in(ctx, data + at, static_cast<size_t>(piece.end - at)) >= 0;
        budget.watching = false;
        at = piece.end;
    }
    if (fed && at < bytes.size())
        fed = jbig2_data_in(ctx, data + at, static_cast<size_t>(bytes.size() - at)) >= 0;
    QImage picture;
    if (fed) {
        Jbig2Image* page = jbig2_page_out(ctx);
        if (!page && jbig2_complete_page(ctx) >= 0) // a stream without its end-of-page
            page = jbig2_page_out(ctx);
        if (page && page->width > 0 && page->height > 0 &&
            double(page->width) * page->height <= pixelsLeft) {
            picture = QImage(static_cast<int>(page->width), static_cast<int>(page->height),
                             QImage::Format_Mono);
            picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)}); // a set bit is black
            const auto rowBytes = static_cast<size_t>((page->width + 7) / 8);
            for (uint32_t y = 0; y < page->height; ++y)
                std::memcpy(picture.scanLine(static_cast<int>(y)), page->data + y * page->stride,
                            rowBytes);
        }
        if (page)
            jbig2_release_page(ctx, page);
    }
    jbig2_ctx_free(ctx);
    return picture;
}

constexpr char kFileHeader[] = "\x97JB2\r\n\x1a\n";

// The decoder has no way to be stopped, and some segments cost what their
// counts say, not what their bytes do (a text region of four billion
// instances is a few bytes). So the segments are looked at first: only the
// kinds a picture of a code is made of, regions and pages within the pixel
// budget, symbol and instance counts within bounds.
class Segments
{
public:
    Segments(const QByteArray& bytes, double pixelsLeft) : m_bytes(bytes), m_pixelsLeft(pixelsLeft)
    {
    }

    // The sequential stream's segments, each where its bytes end; empty
    // for random access, which the decoder is fed whole.
    const std::vector<Piece>& pieces() const { return m_pieces; }
    // Where the first segment begins.
    qint64 firstSegment() const { return m_first; }

    bool acceptable(bool file)
    {
        bool sequential = true;
        if (file) {
            const auto flags = byte(8);
            if (!flags)
                return false;
            sequential = (*flags & 1) != 0;
            m_at = (*flags & 2) ? 9 : 13; // the page count, when known
        }
        m_first = m_at;
        std::vector<Header> headers;
        while (m_at < size()) {
            Header h;
            const Read read = nextHeader(h);
            if (read == Read::Invalid || headers.size() >= kMaxSegments)
                return false;
            if (read == Read::Truncated) // the decoder waits for the rest: nothing decoded
                break;
            if (sequential) {
                if (h.length > size() - m_at)
                    break;
                if (!allowed(h, m_at))
                    return false;
                m_at += h.length;
                m_pieces.push_back({m_at, h.type, m_instances, m_area});
            }
            headers.push_back(h);
            if (h.type == kEndOfFile)
                break;
        }
        if (sequential)
            return true;
        // Random access: every header first, then the segments' data in order.
        // Fed whole, a text region is weighed as if each instance covered it.
        for (const Header& h : headers) {
            if (h.length > size() - m_at)
                break;
            if (!allowed(h, m_at))
                return false;
            if (isTextRegion(h.type) && m_instances * m_area > kMaxTextWork)
                return false;
            m_at += h.length;
        }
        return true;
    }

private:
    struct Header
    {
        int type = 0;
        qint64 length = 0;
    };
    enum class Read
    {
        Complete,
        Truncated,
        Invalid
    };

    static constexpr int kEndOfFile = 51;
    static constexpr size_t kMaxSegments = 10000;
    static constexpr quint32 kMaxCount = 100000; // symbols of a dictionary, instances of a region
    static constexpr quint32 kUnknown = 0xFFFFFFFF; // a length or height found only by decoding

    qint64 size() const { return m_bytes.size(); }
    std::optional<quint8> byte(qint64 at) const
    {
        if (at < 0 || at >= size())
            return std::nullopt;
        return static_cast<quint8>(m_bytes.at(static_cast<int>(at)));
    }
    std::optional<quint32> word(qint64 at, int width = 4) const
    {
        quint32 value = 0;
        for (int i = 0; i < width; ++i) {
            const auto b = byte(at + i);
            if (!b)
                return std::nullopt;
            value = (value << 8) | *b;
        }
        return value;
    }

    Read nextHeader(Header& h)
    {
        const auto number = word(m_at);
        const auto flags = byte(m_at + 4);
        const auto referred = byte(m_at + 5);
        if (!number || !flags || !referred)
            return Read::Truncated;
        m_at += 6;
        quint32 count = *referred >> 5;
        if (count == 5 || count == 6)
            return Read::Invalid;
        if (count == 7) { // the long form: a count, then one retention bit each
            const auto longCount = word(m_at - 1);
            if (!longCount)
                return Read::Truncated;
            count = *longCount & 0x1FFFFFFF;
            if (count > kMaxSegments)
                return Read::Invalid;
            m_at += 3 + (count + 8) / 8;
        }
        const int numberWidth = *number <= 256 ? 1 : (*number <= 65536 ? 2 : 4);
        m_at += qint64(count) * numberWidth;
        m_at += (*flags & 0x40) ? 4 : 1; // the page it belongs to
        const auto length = word(m_at);
        if (!length)
            return Read::Truncated;
        if (*length == kUnknown) // what follows could not be looked at
            return Read::Invalid;
        m_at += 4;
        h = Header{*flags & 0x3F, qint64(*length)};
        return Read::Complete;
    }

    // A width and height at `at`, as pixels.
    std::optional<double> area(qint64 at) const
    {
        const auto w = word(at);
        const auto h = word(at + 4);
        if (!w || !h)
            return std::nullopt;
        return double(*w) * double(*h);
    }

    // Each region within the budget, and all of them within four times it.
    bool regionFits(qint64 at)
    {
        const auto pixels = area(at);
        if (!pixels || *pixels > m_pixelsLeft)
            return false;
        m_regionPixels += *pixels;
        return m_regionPixels <= 4 * m_pixelsLeft;
    }

    bool allowed(const Header& h, qint64 data)
    {
        switch (h.type) {
        case 48: { // page information
            const auto width = word(data);
            const auto height = word(data + 4);
            if (!width || !height)
                return false;
            m_pageWidth = *width;
            // A striped page of unknown height grows with its stripes.
            return *height == kUnknown ? *width <= m_pixelsLeft
                                       : double(*width) * *height <= m_pixelsLeft;
        }
        case 50: { // end of stripe: the page grows to its row
            const auto row = word(data);
            return row && double(m_pageWidth) * (double(*row) + 1) <= m_pixelsLeft;
        }
        case 36: // generic regions: the cost is their area
        case 38:
        case 39:
            return regionFits(data);
        case 0: // a symbol dictionary
            return symbolsBounded(data);
        case 4: // text regions
        case 6:
        case 7:
            m_area = area(data).value_or(0);
            return regionFits(data) && instancesBounded(data);
        case 49: // end of page and of file; profiles and extensions (comments)
        case 51:
        case 52:
        case 62:
            return true;
        default: // halftones, patterns, refinements, tables: not what a code is made of
            return false;
        }
    }

    // The exported and new symbol counts follow the flags and adaptive pixels.
    bool symbolsBounded(qint64 data) const
    {
        const auto flags = word(data, 2);
        if (!flags)
            return false;
        const bool huffman = *flags & 1;
        const bool refinement = *flags & 2;
        const int templ = (*flags >> 10) & 3;
        const bool refinementTemplate1 = (*flags >> 12) & 1;
        qint64 at = data + 2;
        if (!huffman)
            at += templ == 0 ? 8 : 2;
        if (refinement && !refinementTemplate1)
            at += 4;
        const auto exported = word(at);
        const auto fresh = word(at + 4);
        return exported && fresh && *exported <= kMaxCount && *fresh <= kMaxCount;
    }

    // The instance count follows the region's information, flags, Huffman
    // flags and refinement's adaptive pixels.
    bool instancesBounded(qint64 data)
    {
        const qint64 flagsAt = data + 17;
        const auto flags = word(flagsAt, 2);
        if (!flags)
            return false;
        const bool huffman = *flags & 1;
        const bool refinement = *flags & 2;
        const bool refinementTemplate1 = (*flags >> 15) & 1;
        qint64 at = flagsAt + 2;
        if (huffman)
            at += 2;
        if (refinement && !refinementTemplate1)
            at += 4;
        const auto instances = word(at);
        m_instances = instances ? double(*instances) : 0;
        return instances && *instances <= kMaxCount;
    }

    const QByteArray& m_bytes;
    double m_pixelsLeft;
    double m_regionPixels = 0;
    quint32 m_pageWidth = 0;
    qint64 m_at = 0;
    qint64 m_first = 0;
    double m_instances = 0; // of the last text region looked at
    double m_area = 0;
    std::vector<Piece> m_pieces;
};

bool isFile(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray::fromRawData(kFileHeader, sizeof kFileHeader - 1));
}

} // namespace

bool acceptable(const QByteArray& bytes, double pixelsLeft)
{
    return Segments(bytes, pixelsLeft).acceptable(isFile(bytes));
}

QImage read(const QByteArray& bytes, double pixelsLeft, const std::atomic<bool>* stop)
{
    const bool file = isFile(bytes);
    Segments segments(bytes, pixelsLeft);
    if (!segments.acceptable(file))
        return {};
    return decode(bytes, file ? Jbig2Options{} : JBIG2_OPTIONS_EMBEDDED, pixelsLeft,
                  segments.pieces(), segments.firstSegment(), stop);
}

} // namespace jbig2_image
