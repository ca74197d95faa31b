#pragma once

#include <QString>

#include <utility>

// The outcome of writing a file: success, or the reason the notice shows.
class WriteResult
{
public:
    static WriteResult success() { return WriteResult(QString()); }
    static WriteResult failure(QString reason) { return WriteResult(std::move(reason), false); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    // What went wrong, empty on success.
    const QString& reason() const { return m_reason; }

private:
    explicit WriteResult(QString reason, bool ok = true) : m_reason(std::move(reason)), m_ok(ok) {}

    QString m_reason;
    bool m_ok;
};
