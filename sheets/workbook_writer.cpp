// libgsf first: its headers must not meet Qt's `signals` macro.
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include "sheets/workbook_writer.h"

#include "platform/file_write.h"
#include "sheets/biff_stream.h"
#include "sheets/text_table.h"

#include <QHash>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

enum : uint16_t
{
    kBof = 0x0809,
    kEof = 0x000A,
    kCodepage = 0x0042,
    kWindow1 = 0x003D,
    kFont = 0x0031,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundsheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kExtsst = 0x00FF,
    kWsbool = 0x0081,
    kDimensions = 0x0200,
    kRow = 0x0208,
    kLabelSst = 0x00FD,
    kBlank = 0x0201,
    kWindow2 = 0x023E,
};

constexpr uint16_t kCellXf = 15;
constexpr uint32_t kNoString = 0xFFFFFFFF; // an empty text: a blank cell, as Excel writes it
constexpr int kRowBlock = 32;              // ROW records go ahead of each block of cells

void bof(BiffStream& s, uint16_t type)
{
    s.begin(kBof);
    s.u16(0x0600); // BIFF8
    s.u16(type);
    s.u16(0x0DBB); // build
    s.u16(0x07CC); // year
    s.u32(0);      // file history
    s.u32(0x0006); // lowest BIFF version
    s.end();
}

void emptyRecord(BiffStream& s, uint16_t id)
{
    s.begin(id);
    s.end();
}

void font(BiffStream& s)
{
    s.begin(kFont);
    s.u16(200);    // 10 pt, in twips
    s.u16(0);      // no attributes
    s.u16(0x7FFF); // automatic colour
    s.u16(400);    // normal weight
    s.u16(0);      // no escapement
    s.u8(0);       // no underline
    s.u8(0);       // family
    s.u8(0);       // character set
    s.u8(0);
    s.shortString(QStringLiteral("Arial"));
    s.end();
}

// A style XF (the Normal style and the outline styles) or the cell XF.
void xf(BiffStream& s, uint16_t fontIndex, bool style, uint8_t unusedAttributes)
{
    s.begin(kXf);
    s.u16(fontIndex);
    s.u16(0);                       // General number format
    s.u16(style ? 0xFFF5 : 0x0001); // locked; a style with no parent, or a cell of style 0
    s.u8(0x20);                     // aligned to the bottom
    s.u8(0);                        // no rotation
    s.u8(0);                        // no indent
    s.u8(unusedAttributes);
    s.u32(0); // no borders
    s.u32(0);
    s.u16(0x20C0); // default pattern colours 64 and 65
    s.end();
}

struct Bucket
{
    uint32_t streamPos;
    uint16_t recordOffset;
};

bool isHighSurrogate(ushort u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

// The shared string table, split over CONTINUE records: a string's header
// stays with its first character, a split string's rest starts with a flags
// byte, and UTF-16 is never split inside a surrogate pair.
void sst(BiffStream& s, const std::vector<QString>& strings, uint32_t references, int perBucket,
         std::vector<Bucket>& buckets)
{
    s.begin(kSst);
    s.u32(references);
    s.u32(static_cast<uint32_t>(strings.size()));
    for (size_t k = 0; k < strings.size(); ++k) {
        const QString& str = strings[k];
        const ushort* units = str.utf16();
        const int n = str.size();
        const bool wide = std::any_of(units, units + n, [](ushort u) { return u > 0xFF; });
        const int unitSize = wide ? 2 : 1;
        int first = n == 0 ? 0 : unitSize;
        if (wide && n >= 2 && isHighSurrogate(units[0]))
            first = 4;
        if (s.room() < 3 + first) {
            s.end();
            s.begin(kContinue);
        }
        if (k % static_cast<size_t>(perBucket) == 0)
            buckets.push_back({static_cast<uint32_t>(s.position()),
                               static_cast<uint16_t>(s.position() - s.recordStart())});
        s.u16(static_cast<uint16_t>(n));
        s.u8(wide ? 1 : 0);
        int i = 0;
        for (;;) {
            int m = std::min(n - i, s.room() / unitSize);
            if (wide && m < n - i && m > 0 && isHighSurrogate(units[i + m - 1]))
                --m;
            if (wide) {
                for (int j = 0; j < m; ++j)
                    s.u16(units[i + j]);
            } else {
                for (int j = 0; j < m; ++j)
                    s.u8(static_cast<uint8_t>(units[i + j]));
            }
            i += m;
            if (i == n)
                break;
            s.end();
            s.begin(kContinue);
            s.u8(wide ? 1 : 0);
        }
    }
    s.end();
}

void extsst(BiffStream& s, int perBucket, const std::vector<Bucket>& buckets)
{
    s.begin(kExtsst);
    s.u16(static_cast<uint16_t>(perBucket));
    for (const Bucket& b : buckets) {
        s.u32(b.streamPos);
        s.u16(b.recordOffset);
        s.u16(0);
    }
    s.end();
}

// Unique strings in order of first use, and each cell's index among them.
class StringTable
{
public:
    uint32_t add(const QString& text)
    {
        if (text.isEmpty())
            return kNoString;
        ++m_references;
        const auto it = m_index.constFind(text);
        if (it != m_index.constEnd())
            return *it;
        const uint32_t index = static_cast<uint32_t>(m_strings.size());
        m_index.insert(text, index);
        m_strings.push_back(text);
        return index;
    }
    const std::vector<QString>& strings() const { return m_strings; }
    uint32_t references() const { return m_references; }

private:
    QHash<QString, uint32_t> m_index;
    std::vector<QString> m_strings;
    uint32_t m_references = 0;
};

void codepage(BiffStream& s)
{
    s.begin(kCodepage);
    s.u16(1200); // UTF-16
    s.end();
}

void window1(BiffStream& s)
{
    s.begin(kWindow1);
    s.u16(0x0168);
    s.u16(0x001E);
    s.u16(0x4000);
    s.u16(0x2800);
    s.u16(0x0038);
    s.u16(0); // active sheet
    s.u16(0); // first visible tab
    s.u16(1); // selected tabs
    s.u16(600);
    s.end();
}

// The fonts, the style XFs, the one cell XF and the Normal style.
void formats(BiffStream& s)
{
    for (int i = 0; i < 5; ++i)
        font(s);
    xf(s, 0, true, 0x00);
    for (int i = 1; i <= 14; ++i)
        xf(s, i <= 2 ? 1 : (i <= 4 ? 2 : 0), true, 0xF4);
    xf(s, 0, false, 0x00);
    s.begin(kStyle);
    s.u16(0x8000); // built-in style on XF 0
    s.u8(0x00);    // Normal
    s.u8(0xFF);
    s.end();
}

void window2(BiffStream& s, bool selected)
{
    s.begin(kWindow2);
    s.u16(selected ? 0x06B6 : 0x00B6); // only the first sheet is selected and shown
    for (int i = 0; i < 8; ++i)
        s.u16(i == 2 ? 0x0040 : 0);
    s.end();
}

// One workbook being written: the string table and each cell's index in it,
// then the globals and the worksheets.
class Workbook
{
public:
    static constexpr int kDataPerSheet = WorkbookWriter::kSheetRows - 1;

    Workbook(const QStringList& captions, const TextTable& table)
        : m_columns(std::max(static_cast<int>(captions.size()), table.columns())),
          m_dataRows(table.rows()),
          m_sheets(std::max(1, (m_dataRows + kDataPerSheet - 1) / kDataPerSheet))
    {
        collectStrings(captions, table);
    }

    QByteArray stream()
    {
        m_s.reserve(4096 +
                    static_cast<size_t>(m_dataRows) * static_cast<size_t>(m_columns * 14 + 20));
        globals();
        for (int sheet = 0; sheet < m_sheets; ++sheet) {
            m_s.patchU32(m_sheetOffsetAt[static_cast<size_t>(sheet)],
                         static_cast<uint32_t>(m_s.position()));
            worksheet(sheet);
        }
        // Streams under 4,096 bytes would go to the mini stream; pad past it.
        return m_s.bytes(4096);
    }

private:
    // Shared strings in order of first use: the captions, then the cells row by row.
    void collectStrings(const QStringList& captions, const TextTable& table)
    {
        for (int c = 0; c < m_columns; ++c)
            m_captionIndex.push_back(m_strings.add(
                WorkbookWriter::clipped(c < captions.size() ? captions[c] : QString())));
        m_cellIndex.reserve(static_cast<size_t>(m_dataRows) * static_cast<size_t>(m_columns));
        for (int r = 0; r < m_dataRows; ++r)
            for (int c = 0; c < m_columns; ++c)
                m_cellIndex.push_back(m_strings.add(
                    WorkbookWriter::clipped(c < table.columns() ? table.text(r, c) : QString())));
        // The caption row repeats on every further sheet.
        for (int sheet = 1; sheet < m_sheets; ++sheet)
            for (uint32_t index : m_captionIndex)
                if (index != kNoString)
                    m_strings.add(m_strings.strings()[index]);
    }

    void globals()
    {
        bof(m_s, 0x0005);
        codepage(m_s);
        window1(m_s);
        formats(m_s);
        for (int sheet = 0; sheet < m_sheets; ++sheet) {
            m_s.begin(kBoundsheet);
            m_sheetOffsetAt.push_back(m_s.position());
            m_s.u32(0); // the worksheet's BOF, patched once it is written
            m_s.u8(0);  // visible
            m_s.u8(0);  // worksheet
            m_s.shortString(WorkbookWriter::sheetName(sheet));
            m_s.end();
        }
        const int uniques = static_cast<int>(m_strings.strings().size());
        const int perBucket = std::max(8, uniques / 128 + 1);
        std::vector<Bucket> buckets;
        sst(m_s, m_strings.strings(), m_strings.references(), perBucket, buckets);
        extsst(m_s, perBucket, buckets);
        emptyRecord(m_s, kEof);
    }

    void worksheet(int sheet)
    {
        const int firstData = sheet * kDataPerSheet;
        const int rowsHere = std::min(kDataPerSheet, m_dataRows - firstData) + 1;

        bof(m_s, 0x0010);
        m_s.begin(kWsbool);
        m_s.u16(0x04C1);
        m_s.end();
        m_s.begin(kDimensions);
        m_s.u32(0);
        m_s.u32(static_cast<uint32_t>(rowsHere));
        m_s.u16(0);
        m_s.u16(static_cast<uint16_t>(m_columns));
        m_s.u16(0);
        m_s.end();
        for (int blockStart = 0; blockStart < rowsHere; blockStart += kRowBlock)
            rowBlock(firstData, blockStart, std::min(rowsHere, blockStart + kRowBlock));
        window2(m_s, sheet == 0);
        emptyRecord(m_s, kEof);
    }

    // ROW records for rows [from, to) of the sheet, then their cells.
    void rowBlock(int firstData, int from, int to)
    {
        for (int r = from; r < to; ++r) {
            m_s.begin(kRow);
            m_s.u16(static_cast<uint16_t>(r));
            m_s.u16(0);
            m_s.u16(static_cast<uint16_t>(m_columns));
            m_s.u16(0x00FF);
            m_s.u16(0);
            m_s.u16(0);
            m_s.u32(0x100);
            m_s.end();
        }
        for (int r = from; r < to; ++r) {
            for (int c = 0; c < m_columns; ++c) {
                const uint32_t index = r == 0 ? m_captionIndex[static_cast<size_t>(c)]
                                              : m_cellIndex[static_cast<size_t>(firstData + r - 1) *
                                                                static_cast<size_t>(m_columns) +
                                                            static_cast<size_t>(c)];
                m_s.begin(index == kNoString ? kBlank : kLabelSst);
                m_s.u16(static_cast<uint16_t>(r));
                m_s.u16(static_cast<uint16_t>(c));
                m_s.u16(kCellXf);
                if (index != kNoString)
                    m_s.u32(index);
                m_s.end();
            }
        }
    }

    const int m_columns;
    const int m_dataRows;
    const int m_sheets;
    StringTable m_strings;
    std::vector<uint32_t> m_captionIndex;
    std::vector<uint32_t> m_cellIndex;
    std::vector<int> m_sheetOffsetAt;
    BiffStream m_s;
};

} // namespace

QString WorkbookWriter::clipped(const QString& text)
{
    if (text.size() <= kMaxCellChars)
        return text;
    int cut = kMaxCellChars;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

QString WorkbookWriter::sheetName(int index)
{
    return index == 0 ? QStringLiteral("date") : QStringLiteral("date%1").arg(index + 1);
}

QByteArray WorkbookWriter::workbookStream(const QStringList& captions, const TextTable& table)
{
    return Workbook(captions, table).stream();
}

QByteArray WorkbookWriter::file(const QStringList& captions, const TextTable& table)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { gsf_init(); });

    const QByteArray stream = workbookStream(captions, table);

    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    if (!ole) {
        g_object_unref(sink);
        throw Error("cannot create the compound file");
    }
    GsfOutput* child = gsf_outfile_new_child(ole, "Workbook", FALSE);
    bool ok = child != nullptr;
    if (ok)
        ok = gsf_output_write(child, static_cast<size_t>(stream.size()),
                              reinterpret_cast<const guint8*>(stream.constData()));
    if (child) {
        ok = gsf_output_close(child) && ok;
        ok = ok && gsf_output_error(child) == nullptr;
        g_object_unref(child);
    }
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    ok = ok && gsf_output_error(GSF_OUTPUT(ole)) == nullptr;
    g_object_unref(ole);

    QByteArray bytes;
    if (ok) {
        const auto size = gsf_output_size(sink);
        const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
        if (data && size > 0)
            bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
        else
            ok = false;
    }
    g_object_unref(sink);
    if (!ok)
        throw Error("cannot write the compound file");
    return bytes;
}

Result<void> WorkbookWriter::save(const QString& path, const QStringList& captions,
                                  const TextTable& table)
{
    QByteArray bytes;
    try {
        bytes = file(captions, table);
    } catch (const Error& e) {
        return Result<void>::failure(path + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    return file_write::save(path, bytes);
}
