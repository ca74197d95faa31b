#include "history/biff_stream.h"

#include <QString>

#include <cassert>

void BiffStream::begin(uint16_t id)
{
    assert(m_recordStart < 0);
    m_recordStart = m_bytes.size();
    u16(id);
    u16(0); // length, set by end()
}

void BiffStream::end()
{
    const int length = m_bytes.size() - m_recordStart - 4;
    assert(length >= 0 && length <= kMaxPayload);
    m_bytes[m_recordStart + 2] = static_cast<char>(length & 0xFF);
    m_bytes[m_recordStart + 3] = static_cast<char>((length >> 8) & 0xFF);
    m_recordStart = -1;
}

void BiffStream::record(uint16_t id, const QByteArray& payload)
{
    begin(id);
    m_bytes.append(payload);
    end();
}

void BiffStream::u16(uint16_t v)
{
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    m_bytes.append(b, 2);
}

void BiffStream::u32(uint32_t v)
{
    const char b[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    m_bytes.append(b, 4);
}

void BiffStream::shortString(const QString& s)
{
    u8(static_cast<uint8_t>(s.size()));
    bool wide = false;
    for (QChar c : s)
        wide = wide || c.unicode() > 0xFF;
    u8(wide ? 1 : 0);
    for (QChar c : s) {
        if (wide)
            u16(c.unicode());
        else
            u8(static_cast<uint8_t>(c.unicode()));
    }
}

void BiffStream::patchU32(int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
