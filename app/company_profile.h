#pragma once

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
};
