#pragma once

#include "ledger/ledger.h"
#include "platform/long_action.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>

// A period's claims with their originals as one ZIP package that can be
// checked without the register: each claim's kept file under
// <claim date>/<code or ->_<number>.<extension of its content>, the index of
// the claims (index.csv, UTF-8), the log of those claims (log.csv) and the
// revoked claims the criteria match (revoked.csv), what the tax platform's
// list kept in the register says of those invoices (list.csv), and manifest.json naming
// the program, the register, the criteria, when and by whom it was made,
// the count, the total and every member's size and SHA-256, whose own
// SHA-256 is in manifest.sha256. Members are stored uncompressed, with a
// fixed time, so the same register and criteria give the same members (the
// manifest's time and maker aside).
class ArchivePackage
{
public:
    struct Made
    {
        QString version;      // the program's
        QString registerName; // a file's name or host/database, never a secret
        QString criteria;     // as the history names them
        QString madeAt;       // yyyy-MM-dd HH:mm:ss
        QString madeBy;       // the account and computer
    };
    // What the manifest says of a package of `ledger` made now, by this
    // session's operator, of the claims `criteria` (as the history names them) match.
    static Made made(const Ledger& ledger, const QString& criteria);

    // 归档导出 as a long action: the package of the claims `criteria` match
    // (`criteriaText` as the history names them) written to `path`; its
    // notice names the file and how many claims it holds.
    static LongAction exportAction(const Ledger& ledger, const Ledger::SearchCriteria& criteria,
                                   const QString& criteriaText, const QString& path);
    // 归档校验 of the package at `path`: its notice says it holds, or lists
    // (at most 40 of) what does not.
    static LongAction verifyAction(const QString& path);

    // index.csv's captions: the claim, its check state, its original, then
    // what it paid (不含税金额, 税额, 价税合计: empty where unknown). A package
    // made before those three were written is read with the first fifteen.
    static const QStringList kIndexColumns;
    static constexpr int kFormerIndexWidth = 15;
    static const QString kNoOriginal; // "无原件"

    // Writes the package of the claims `criteria` match to `path`; returns
    // how many claims it holds. Written beside `path` and renamed into place:
    // a failure or a stop (Ledger::kCopyCancelled) leaves nothing there.
    static Result<int> write(const Ledger& ledger, const Ledger::SearchCriteria& criteria,
                             const Made& made, const QString& path,
                             const Ledger::CopyControl& control = Ledger::CopyControl());

    // What does not hold in the package at `path`, one line per item
    // ("<member>：<what>"); empty when every digest, size, name and count
    // agrees and every original is a readable invoice of the number its
    // index row names. Any invoice type the program knows is read: which
    // types a working folder accepts for new claims says nothing of a
    // package made years before.
    static QStringList verify(const QString& path);

    // How the package's claims differ from the register now, one line per
    // claim ("code/number：<what>"): revoked since, their own fields
    // corrected since, an original on one side only or not the same.
    static QStringList compare(const QString& path, const Ledger& ledger);
};
