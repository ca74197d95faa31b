#include "app/ledger_backup.h"

#include <QFile>
#include <QSaveFile>

namespace LedgerBackup {

QString copy(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return source + QStringLiteral(": ") + in.errorString();
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return target + QStringLiteral(": ") + out.errorString();

    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            return target + QStringLiteral(": ") + out.errorString();
    }
    if (in.error() != QFileDevice::NoError)
        return source + QStringLiteral(": ") + in.errorString();
    if (!out.commit())
        return target + QStringLiteral(": ") + out.errorString();
    if (!QFile::setPermissions(target, in.permissions()))
        return target + QStringLiteral(": cannot set permissions");
    return QString();
}

} // namespace LedgerBackup
