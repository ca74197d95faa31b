#pragma once

#include <QString>

#include <stdexcept>

// A ledger operation that failed: the file or the server cannot be reached,
// or a statement failed. Carries SQLite's or libpq's own message.
class LedgerError : public std::runtime_error
{
public:
    explicit LedgerError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }
    // The text of the notice that reports this failure to the user.
    QString noticeText() const { return QStringLiteral("数据库操作失败：") + m_message; }

private:
    QString m_message;
};

// An insert that the register refused because the invoice is already there:
// the server's unique index on (fpcode, fpnum) caught a claim made meanwhile.
class DuplicateClaim : public LedgerError
{
public:
    using LedgerError::LedgerError;
};
