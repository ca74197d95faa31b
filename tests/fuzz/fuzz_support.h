#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every fuzz target shares; fuzz_support.cpp starts Qt for each.
namespace fuzzing {

// The input as bytes, without a copy.
inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

// The input as text, as a scanner or a settings file gives it (ill-formed
// UTF-8 becomes replacement characters).
inline QString text(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

// A file named `name` in a folder of the process's own, removed at its end:
// where a reader takes a path, each input is written there.
inline QString scratchFile(const QString& name)
{
    static const QTemporaryDir dir;
    return dir.filePath(name);
}

// Writes the input to the scratch file `name` (for a reader that takes a
// path) and returns its path.
QString inputFile(const QByteArray& input, const QString& name);

// A property of the reader that the input broke: reported as a crash, so
// that libFuzzer keeps the input.
inline void require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

} // namespace fuzzing
