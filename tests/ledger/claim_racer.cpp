// claim_racer file PATH COUNT | claim_racer server URL COUNT
// One clerk of a race: makes sure the register exists, waits for a line on
// standard input holding a start time (milliseconds since the epoch), then
// claims invoices 0 to COUNT-1 in the same order as every other clerk, each
// at its own tick after the start, so that all clerks try each invoice at
// the same moment. Prints "stored S earlier E failed F".
#include "ledger/ledger.h"
#include "ledger/ledger_error.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const Ledger ledger =
        args[1] == QLatin1String("server") ? Ledger::onServer(args[2], 5, 30) : Ledger(args[2]);
    const int count = args[3].toInt();
    try {
        if (ledger.needsCreating())
            ledger.create();
    } catch (const LedgerError& e) {
        std::printf("create failed: %s\n", qPrintable(e.message()));
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    const auto start =
        std::chrono::system_clock::time_point(std::chrono::milliseconds(std::stoll(go)));

    int stored = 0, earlier = 0, failed = 0;
    for (int k = 0; k < count; ++k) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(4 * k));
        const QString number = QString::number(10000000 + k);
        try {
            const auto dates = ledger.insertClaimOnce(
                {QStringLiteral("033001900211"), number, QStringLiteral("100.00"),
                 QStringLiteral("20210316"), QString(), QStringLiteral("张三"),
                 QStringLiteral("20210320"), QStringLiteral("李四"), QString(), QString()});
            ++(dates.empty() ? stored : earlier);
        } catch (const LedgerError& e) {
            ++failed;
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        }
    }
    std::printf("stored %d earlier %d failed %d\n", stored, earlier, failed);
    return 0;
}
