// A fuzz target's own code, run on each file named, in a normal build
// without libFuzzer or the sanitizers: `fuzz_replay_<target> <file>...`.
// Each input runs three times; standard error gets one line per input,
// "<file>: <median> ms", and a last line with the process's peak resident
// memory, "peak: <n> MB". A broken property aborts, as under the fuzzer.
// scripts/fuzz uses it to tell a slow sanitizer build from a slow reader.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
            return 2;
        }
        const QByteArray input = file.readAll();
        std::array<double, 3> ms{};
        for (double& run : ms) {
            QElapsedTimer clock;
            clock.start();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()),
                                   static_cast<size_t>(input.size()));
            run = double(clock.nsecsElapsed()) / 1e6;
        }
        std::sort(ms.begin(), ms.end());
        std::fprintf(stderr, "%s: %.0f ms\n", argv[i], ms[1]);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "peak: %ld MB\n", usage.ru_maxrss / 1024);
    return 0;
}
