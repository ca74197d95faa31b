#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The file behind a mail's download link, where the settings let its host
// be followed: HTTPS only, the server's certificate checked, one redirect at
// most (to an allowed host, over HTTPS), at most 20 MB, within the time limit.
namespace link_download {

struct File
{
    QString name; // the server's (Content-Disposition), else the link's last part
    QByteArray bytes;
};

// Whether the link is HTTPS to one of `hosts` (or a host under one of them).
bool allowed(const QString& url, const QStringList& hosts);

// `caFile`: an authority of its own to trust besides the system's; empty: none.
Result<File> fetch(const QString& url, const QStringList& hosts, const QString& caFile = QString(),
                   int timeoutSeconds = 30);

} // namespace link_download
