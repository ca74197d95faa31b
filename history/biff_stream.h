#pragma once

#include <QByteArray>

#include <cstdint>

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

    void u8(uint8_t v) { m_bytes.append(static_cast<char>(v)); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void bytes(const char* data, int size) { m_bytes.append(data, size); }
    // A short string (cch u8, flags u8, characters), for font and sheet names.
    void shortString(const QString& s);

    // Bytes left in the open record's payload.
    int room() const { return kMaxPayload - (m_bytes.size() - m_recordStart - 4); }
    int position() const { return m_bytes.size(); }
    int recordStart() const { return m_recordStart; }
    void patchU32(int at, uint32_t v);
    void reserve(int size) { m_bytes.reserve(size); }

    const QByteArray& data() const { return m_bytes; }
    QByteArray& data() { return m_bytes; }

private:
    QByteArray m_bytes;
    int m_recordStart = -1;
};
