// An archive package as kovira-archive verify reads it: read without harm,
// every problem named with its item.
#include "fuzz_support.h"
#include "history/archive_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzzing::bytes(data, size);
    const QString path = fuzzing::inputFile(input, QStringLiteral("package.zip"));
    for (const QString& problem : ArchivePackage::verify(path))
        fuzzing::require(problem.contains(QStringLiteral("：")), "a problem names its item");
    return 0;
}
