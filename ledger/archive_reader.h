#pragma once

#include "ledger/ledger.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Reads the originals and the logs of many claims in a row on one connection,
// the originals in pieces: an archive goes through thousands of claims and
// gigabytes of files, and holds none of them whole.
class ArchiveReader
{
public:
    // The first bytes of an original, enough to tell its form.
    static constexpr int kHeadBytes = 1024;
    // Why an original could not be read to its end: %1 its row.
    static inline const QString kOriginalGone = QStringLiteral("原件 %1 在读取时已被删除");

    // The original kept with a standing claim, as the register lists it.
    struct Original
    {
        qint64 fileId = 0;
        qint64 size = 0;
        QString sha256;  // lower-case hex as stored; empty for a file kept before digests were
        QByteArray head; // up to kHeadBytes
    };

    virtual ~ArchiveReader() = default;

    // The file written with the invoice's standing claim, as findOriginal
    // chooses it; nullopt where none was kept.
    virtual std::optional<Original> original(const QString& code, const QString& number) = 0;
    virtual std::vector<Ledger::LogEntry> logOf(const QString& code, const QString& number) = 0;

    // Opens the original `fileId` to be read from its start; returns its size.
    // One is open at a time; every failure is thrown as a LedgerError.
    virtual qint64 open(qint64 fileId) = 0;
    // Up to `size` further bytes of the open original into `into`; 0 at its end.
    virtual qint64 read(char* into, qint64 size) = 0;
    virtual void close() = 0;
};
