#include "platform/file_write.h"

#include <QFile>
#include <QSaveFile>

namespace file_write {

namespace {

WriteResult failed(const QString& path, const QFileDevice& file)
{
    return WriteResult::failure(path + QStringLiteral(": ") + file.errorString());
}

} // namespace

WriteResult save(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(path, file);
    if (file.write(bytes) != bytes.size())
        return failed(path, file);
    if (!file.commit())
        return failed(path, file);
    return WriteResult::success();
}

WriteResult copy(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(source, in);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return failed(target, out);

    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            return failed(target, out);
    }
    if (in.error() != QFileDevice::NoError)
        return failed(source, in);
    if (!out.commit())
        return failed(target, out);
    if (!QFile::setPermissions(target, in.permissions()))
        return WriteResult::failure(target + QStringLiteral(": cannot set permissions"));
    return WriteResult::success();
}

} // namespace file_write
