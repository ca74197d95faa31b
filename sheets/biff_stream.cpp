#include "sheets/biff_stream.h"

#include <QString>

#include <cassert>

void BiffStream::begin(uint16_t id)
{
    assert(m_recordStart < 0);
    m_recordStart = position();
    u16(id);
    u16(0); // length, set by end()
}

void BiffStream::end()
{
    const int length = position() - m_recordStart - 4;
    assert(length >= 0 && length <= kMaxPayload);
    m_bytes[static_cast<size_t>(m_recordStart) + 2] = static_cast<char>(length & 0xFF);
    m_bytes[static_cast<size_t>(m_recordStart) + 3] = static_cast<char>((length >> 8) & 0xFF);
    m_recordStart = -1;
}

void BiffStream::record(uint16_t id, const QByteArray& payload)
{
    begin(id);
    m_bytes.append(payload.constData(), static_cast<size_t>(payload.size()));
    end();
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
        m_bytes[static_cast<size_t>(at) + static_cast<size_t>(i)] =
            static_cast<char>((v >> (8 * i)) & 0xFF);
}

QByteArray BiffStream::bytes(int minimum) const
{
    QByteArray out(m_bytes.data(), position());
    if (out.size() < minimum)
        out.append(QByteArray(minimum - out.size(), '\0'));
    return out;
}
