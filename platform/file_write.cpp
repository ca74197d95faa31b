#include "platform/file_write.h"

#include <QFile>
#include <QSaveFile>

namespace file_write {

namespace {

Result<void> failed(const QString& path, const QFileDevice& file)
{
    return Result<void>::failure(path + QStringLiteral(": ") + file.errorString());
}

// A full disk first shows as a short write without an error; writing the
// rest then fails with the system's reason, which the notice names.
bool writeAll(QSaveFile& file, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 n = file.write(data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Flushes before committing: QSaveFile::commit can report success after a
// failed flush and replace the older file with a short one.
Result<void> commit(const QString& path, QSaveFile& file)
{
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        Result<void> result = failed(path, file);
        file.cancelWriting();
        return result;
    }
    if (!file.commit())
        return failed(path, file);
    return Result<void>::success();
}

} // namespace

Result<void> save(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(path, file);
    if (!writeAll(file, bytes.constData(), bytes.size()))
        return failed(path, file);
    return commit(path, file);
}

Result<void> copy(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(source, in);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return failed(target, out);

    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (!writeAll(out, chunk.constData(), chunk.size()))
            return failed(target, out);
    }
    if (in.error() != QFileDevice::NoError)
        return failed(source, in);
    if (Result<void> committed = commit(target, out); !committed)
        return committed;
    if (!QFile::setPermissions(target, in.permissions()))
        return Result<void>::failure(target + QStringLiteral(": cannot set permissions"));
    return Result<void>::success();
}

} // namespace file_write
