#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// SHA-256 of an original, in lower-case hex as the register keeps it. Uses
// libcrypto, which takes the processor's SHA instructions where it has them:
// archives and backups digest every original, gigabytes at a time.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, qint64 size);
    void add(const QByteArray& bytes) { add(bytes.constData(), bytes.size()); }
    // The digest of everything added; the object is spent afterwards.
    QString hex();

    static QString of(const QByteArray& bytes);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};
