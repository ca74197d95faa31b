#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

// JBIG2 files made by the tests, since no encoder is packaged: one page
// holding one immediate generic region, coded with the MQ arithmetic coder,
// template 0 and its nominal adaptive pixels. Dark pixels of the picture
// become set bits (black), as a decoder gives them back.
namespace testing_support {

class MqEncoder
{
public:
    explicit MqEncoder(size_t contexts = 1 << 16) : m_states(contexts) {}

    // An integer with the arithmetic integer coding of its family, whose 512
    // contexts start at `base`; `oob` codes the out-of-band value instead.
    void encodeInteger(int base, int64_t value, bool oob = false)
    {
        int prev = 1;
        const auto bit = [&](int b) {
            encode(base + prev, b);
            prev = prev < 256 ? (prev << 1) | b : (((prev << 1) | b) & 511) | 256;
        };
        const auto bits = [&](int64_t v, int n) {
            for (int i = n - 1; i >= 0; --i)
                bit(static_cast<int>((v >> i) & 1));
        };
        if (oob) {
            bit(1);
            bit(0);
            bits(0, 2);
            return;
        }
        const int64_t a = value < 0 ? -value : value;
        bit(value < 0 ? 1 : 0);
        if (a < 4) {
            bit(0);
            bits(a, 2);
        } else if (a < 20) {
            bit(1), bit(0);
            bits(a - 4, 4);
        } else if (a < 84) {
            bit(1), bit(1), bit(0);
            bits(a - 20, 6);
        } else if (a < 340) {
            bit(1), bit(1), bit(1), bit(0);
            bits(a - 84, 8);
        } else if (a < 4436) {
            bit(1), bit(1), bit(1), bit(1), bit(0);
            bits(a - 340, 12);
        } else {
            bit(1), bit(1), bit(1), bit(1), bit(1);
            bits(a - 4436, 32);
        }
    }

    void encode(int context, int bit)
    {
        State& s = m_states[static_cast<size_t>(context)];
        const Qe& q = kTable[s.index];
        if (bit == s.mps) {
            m_a -= q.qe;
            if ((m_a & 0x8000) == 0) {
                if (m_a < q.qe)
                    m_a = q.qe;
                else
                    m_c += q.qe;
                s.index = q.nmps;
                renormalise();
            } else {
                m_c += q.qe;
            }
        } else {
            m_a -= q.qe;
            if (m_a < q.qe)
                m_c += q.qe;
            else
                m_a = q.qe;
            if (q.swap)
                s.mps = 1 - s.mps;
            s.index = q.nlps;
            renormalise();
        }
    }

    // The coded bytes, ended by the 0xFF 0xAC marker.
    QByteArray finish()
    {
        const uint32_t top = m_c + m_a;
        m_c |= 0xFFFF;
        if (m_c >= top)
            m_c -= 0x8000;
        m_c <<= m_ct;
        byteOut();
        m_c <<= m_ct;
        byteOut();
        if (m_out.back() != 0xFF)
            m_out.push_back(0xFF);
        m_out.push_back(0xAC);
        // The first byte is the coder's place-holder before the stream.
        return QByteArray(reinterpret_cast<const char*>(m_out.data()) + 1,
                          static_cast<int>(m_out.size()) - 1);
    }

private:
    struct Qe
    {
        uint32_t qe;
        uint8_t nmps, nlps, swap;
    };
    struct State
    {
        uint8_t index = 0;
        int mps = 0;
    };
    static constexpr Qe kTable[47] = {
        {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
        {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
        {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
        {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
        {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
        {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
        {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
        {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
        {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
        {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
        {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
        {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0}};

    void renormalise()
    {
        do {
            m_a <<= 1;
            m_c <<= 1;
            if (--m_ct == 0)
                byteOut();
        } while ((m_a & 0x8000) == 0);
    }

    void byteOut()
    {
        if (m_out.back() == 0xFF) {
            put(20);
            return;
        }
        if (m_c < 0x8000000) {
            put(19);
            return;
        }
        ++m_out.back(); // the carry
        if (m_out.back() == 0xFF) {
            m_c &= 0x7FFFFFF;
            put(20);
        } else {
            put(19);
        }
    }

    // The next byte from the register's top, 7 bits after a 0xFF, else 8.
    void put(int shift)
    {
        m_out.push_back(static_cast<uint8_t>(m_c >> shift));
        m_c &= (1u << shift) - 1;
        m_ct = shift == 20 ? 7 : 8;
    }

    std::vector<State> m_states;
    std::vector<uint8_t> m_out{0};
    uint32_t m_a = 0x8000;
    uint32_t m_c = 0;
    int m_ct = 12;
};

inline void appendU32(QByteArray& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((v >> shift) & 0xFF));
}

// A segment header for `page` (0: none) and its data.
inline QByteArray jbig2Segment(uint32_t number, uint8_t type, uint8_t page, const QByteArray& data)
{
    QByteArray out;
    appendU32(out, number);
    out.append(static_cast<char>(type)); // one-byte page association
    out.append('\0');                    // refers to no segment
    out.append(static_cast<char>(page));
    appendU32(out, static_cast<uint32_t>(data.size()));
    return out + data;
}

// The segments of one page holding `picture`, as an embedded stream has them
// (page information, the region, end of page), or with the file header and
// end of file when `file`.
inline QByteArray jbig2Bytes(const QImage& picture, bool file = true)
{
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    const int w = gray.width();
    const int h = gray.height();
    const auto at = [&gray, w, h](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && gray.constScanLine(y)[x] < 128 ? 1 : 0;
    };
    // Template 0's sixteen neighbours, the adaptive ones at (3,-1), (-3,-1),
    // (2,-2) and (-2,-2); any fixed order of them names the same contexts.
    static const int kNeighbours[16][2] = {{-1, 0}, {-2, 0}, {-3, 0},  {-4, 0},  {3, -1},  {2, -1},
                                           {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {-3, -1}, {2, -2},
                                           {1, -2}, {0, -2}, {-1, -2}, {-2, -2}};
    MqEncoder coder;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int context = 0;
            for (int i = 0; i < 16; ++i)
                context |= at(x + kNeighbours[i][0], y + kNeighbours[i][1]) << i;
            coder.encode(context, at(x, y));
        }

    QByteArray pageInfo;
    appendU32(pageInfo, static_cast<uint32_t>(w));
    appendU32(pageInfo, static_cast<uint32_t>(h));
    appendU32(pageInfo, 0); // resolutions unknown
    appendU32(pageInfo, 0);
    pageInfo.append(QByteArray(3, '\0')); // flags, no striping

    QByteArray region;
    appendU32(region, static_cast<uint32_t>(w));
    appendU32(region, static_cast<uint32_t>(h));
    appendU32(region, 0);
    appendU32(region, 0);
    region.append('\0'); // combined by OR
    region.append('\0'); // arithmetic, template 0, no typical prediction
    const signed char adaptive[8] = {3, -1, -3, -1, 2, -2, -2, -2};
    region.append(reinterpret_cast<const char*>(adaptive), 8);
    region += coder.finish();

    QByteArray out;
    if (file) {
        out = QByteArray("\x97JB2\r\n\x1a\n", 8);
        out.append('\x01'); // sequential, page count known
        appendU32(out, 1);
    }
    out += jbig2Segment(0, 48, 1, pageInfo);
    out += jbig2Segment(1, 38, 1, region);
    out += jbig2Segment(2, 49, 1, {});
    if (file)
        out += jbig2Segment(3, 51, 0, {});
    return out;
}

// A page of `side` x `side` pixels drawn by a text region that places one
// black symbol of the page's size `instances` times at the same spot: a few
// hundred bytes whose decoding costs instances x side x side.
inline QByteArray jbig2SymbolFlood(uint32_t side, uint32_t instances, bool file = true)
{
    static const int kNeighbours[16][2] = {{-1, 0}, {-2, 0}, {-3, 0},  {-4, 0},  {3, -1},  {2, -1},
                                           {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {-3, -1}, {2, -2},
                                           {1, -2}, {0, -2}, {-1, -2}, {-2, -2}};
    const auto inside = [side](int x, int y) {
        return x >= 0 && y >= 0 && x < static_cast<int>(side) && y < static_cast<int>(side) ? 1 : 0;
    };
    // The symbol dictionary: arithmetic coding, template 0; one height
    // class of one symbol, its bitmap all black, then the export runs.
    constexpr int kIadh = 1 << 16, kIadw = kIadh + 512, kIaex = kIadw + 512;
    MqEncoder dictionaryCoder(kIaex + 512);
    dictionaryCoder.encodeInteger(kIadh, side);
    dictionaryCoder.encodeInteger(kIadw, side);
    for (int y = 0; y < static_cast<int>(side); ++y)
        for (int x = 0; x < static_cast<int>(side); ++x) {
            int context = 0;
            for (int i = 0; i < 16; ++i)
                context |= inside(x + kNeighbours[i][0], y + kNeighbours[i][1]) << i;
            dictionaryCoder.encode(context, 1);
        }
    dictionaryCoder.encodeInteger(kIadw, 0, true);
    dictionaryCoder.encodeInteger(kIaex, 0); // none of the input symbols exported
    dictionaryCoder.encodeInteger(kIaex, 1); // the new one exported
    QByteArray dictionary;
    dictionary.append('\0').append('\0'); // arithmetic, no refinement, template 0
    const signed char adaptive[8] = {3, -1, -3, -1, 2, -2, -2, -2};
    dictionary.append(reinterpret_cast<const char*>(adaptive), 8);
    appendU32(dictionary, 1); // exported
    appendU32(dictionary, 1); // new
    dictionary += dictionaryCoder.finish();

    // The text region: one strip, each instance moved back by the symbol's
    // width so that all of them fall on the first.
    constexpr int kIadt = 0, kIafs = 512, kIads = 1024;
    MqEncoder regionCoder(2048);
    regionCoder.encodeInteger(kIadt, 0); // the first strip's T
    regionCoder.encodeInteger(kIadt, 0); // its DT
    regionCoder.encodeInteger(kIafs, 0); // the first S
    for (uint32_t i = 1; i < instances; ++i)
        regionCoder.encodeInteger(kIads, -static_cast<int64_t>(side - 1));
    regionCoder.encodeInteger(kIads, 0, true); // the strip's end
    QByteArray region;
    appendU32(region, side);
    appendU32(region, side);
    appendU32(region, 0);
    appendU32(region, 0);
    region.append('\0');                // combined by OR
    region.append('\0').append('\x10'); // arithmetic, one strip, top-left corner
    appendU32(region, instances);
    region += regionCoder.finish();

    QByteArray pageInfo;
    appendU32(pageInfo, side);
    appendU32(pageInfo, side);
    appendU32(pageInfo, 0);
    appendU32(pageInfo, 0);
    pageInfo.append(QByteArray(3, '\0'));

    QByteArray regionSegment;
    appendU32(regionSegment, 2);
    regionSegment.append(char(6));      // an immediate text region
    regionSegment.append(char(1 << 5)); // refers to one segment,
    regionSegment.append(char(1));      // the dictionary
    regionSegment.append(char(1));      // of page 1
    appendU32(regionSegment, static_cast<uint32_t>(region.size()));
    regionSegment += region;

    QByteArray out;
    if (file) {
        out = QByteArray("\x97JB2\r\n\x1a\n", 8);
        out.append('\x01');
        appendU32(out, 1);
    }
    out += jbig2Segment(0, 48, 1, pageInfo);
    out += jbig2Segment(1, 0, 1, dictionary);
    out += regionSegment;
    out += jbig2Segment(3, 49, 1, {});
    if (file)
        out += jbig2Segment(4, 51, 0, {});
    return out;
}

} // namespace testing_support
