#include "fuzz_support.h"

#include <QCoreApplication>
#include <QFile>

// libFuzzer calls this once before the first input: a Qt application object
// for the readers that look up codecs and image formats. The readers'
// diagnostic lines go to standard output, which is silenced so that the
// fuzzer's own report on standard error stays readable.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication* app = new QCoreApplication(*argc, *argv);
    Q_UNUSED(app);
    if (!std::freopen("/dev/null", "w", stdout))
        std::perror("stdout");
    return 0;
}

QString fuzzing::inputFile(const QByteArray& input, const QString& name)
{
    const QString path = scratchFile(name);
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                file.write(input) == input.size(),
            "the input is written");
    return path;
}
