#pragma once

#include "platform/result.h"

#include <QString>
#include <QStringList>

// The company's name and taxpayer number, from [Info] of config/user.ini,
// read in the system's 8-bit code page.
struct CompanyProfile
{
    QString corpname;
    QString taxnum;
    QStringList missing; // keys that were not found, all of them when the file is missing

    static CompanyProfile load(const QString& path);

    // The sample company the installed user.ini names until it is set up.
    static const QString kSampleName;
    static const QString kSampleTaxnum;
    // What earlier copies' sample named: its check character was wrong.
    static const QString kEarlierSampleTaxnum;
    bool isSample() const
    {
        return corpname == kSampleName &&
               (taxnum == kSampleTaxnum || taxnum == kEarlierSampleTaxnum);
    }

    // Writes the two keys into [Info] of the file at `path`, every other
    // line as it was, in the code page it is read in.
    static Result<void> save(const QString& path, const QString& corpname, const QString& taxnum);
};
