#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>

// Builds a BIFF8 record stream: little-endian fields inside records of
// id u16, length u16 and a payload of at most 8,224 bytes.
class BiffStream
{
public:
    static constexpr int kMaxPayload = 8224;

    void begin(uint16_t id);
    void end();
    // A whole record from its fields, for the short fixed ones.
    void record(uint16_t id, const QByteArray& payload);

    void u8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
    void u16(uint16_t v)
    {
        m_bytes.push_back(static_cast<char>(v & 0xFF));
        m_bytes.push_back(static_cast<char>(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(static_cast<uint16_t>(v & 0xFFFF));
        u16(static_cast<uint16_t>(v >> 16));
    }
    // A short string (cch u8, flags u8, characters), for font and sheet names.
    void shortString(const QString& s);

    // Bytes left in the open record's payload.
    int room() const { return kMaxPayload - (position() - m_recordStart - 4); }
    int position() const { return static_cast<int>(m_bytes.size()); }
    int recordStart() const { return m_recordStart; }
    void patchU32(int at, uint32_t v);
    void reserve(size_t size) { m_bytes.reserve(size); }

    // The stream, zero-padded to at least `minimum` bytes.
    QByteArray bytes(int minimum) const;

private:
    std::string m_bytes; // appended to byte by byte: kept inline and cheap
    int m_recordStart = -1;
};
