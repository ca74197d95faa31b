// kovira-archive: a period's claims with their originals as one package.
//   kovira-archive export REGISTER FROM TO FILE.zip   (claim dates, yyyyMMdd)
//   kovira-archive verify FILE.zip [--against REGISTER]
// REGISTER is a register file or a server URL (the password in libpq's
// password file). verify recomputes every digest and reads every original
// with the program's own readers; it prints what does not hold, one line per
// item. Exit status: 0 when all holds, 1 when something does not, 2 when the
// arguments are wrong or the register cannot be read.
#include "history/archive_package.h"
#include "ledger/ledger_error.h"
#include "tools/command_line.h"
#include "tools/register_argument.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

namespace {

int verify(const QString& path, const QString& against)
{
    QStringList problems = ArchivePackage::verify(path);
    if (!against.isEmpty()) {
        try {
            problems << ArchivePackage::compare(path, register_argument::openAsIs(against));
        } catch (const LedgerError& e) {
            return CommandLine::failed(e.noticeText());
        }
    }
    for (const QString& p : problems)
        std::printf("%s\n", qPrintable(p));
    if (problems.isEmpty())
        std::printf("%s: every member, digest and original holds\n", qPrintable(path));
    return problems.isEmpty() ? CommandLine::kDone : CommandLine::kFound;
}

int exportPackage(const QString& where, const QString& from, const QString& to, const QString& path)
{
    try {
        const Ledger ledger = register_argument::open(where);
        const Result<int> done = ArchivePackage::write(
            ledger, Ledger::SearchCriteria::claimedBetween(from, to),
            ArchivePackage::made(ledger, QStringLiteral("报销日期 %1 至 %2").arg(from, to)), path);
        if (!done)
            return CommandLine::failed(done.error());
        std::printf("%s: %d claims\n", qPrintable(path), *done);
        return CommandLine::kDone;
    } catch (const LedgerError& e) {
        return CommandLine::failed(e.noticeText());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CommandLine line(QStringLiteral("export: a period's claims with their originals as one "
                                    "package; verify: what in a package does not hold."),
                     QStringLiteral("export DB/m.db|postgresql://user@host/db FROM TO FILE.zip\n"
                                    "       kovira-archive verify FILE.zip [--against REGISTER]"));
    const QCommandLineOption against(
        QStringLiteral("against"),
        QStringLiteral("Also names the claims revoked or corrected since the package was made."),
        QStringLiteral("REGISTER"));
    line.parser().addOption(against);
    if (const auto exit = line.parse(app, {2, 5}))
        return *exit;
    const QStringList& args = line.arguments();
    if (args.size() == 2 && args[0] == QLatin1String("verify"))
        return verify(args[1], line.parser().value(against));
    static const QRegularExpression day(QStringLiteral("^\\d{8}$"));
    if (args.size() == 5 && args[0] == QLatin1String("export") && !line.parser().isSet(against)) {
        if (!day.match(args[2]).hasMatch() || !day.match(args[3]).hasMatch())
            return line.wrong(QStringLiteral("FROM and TO are claim dates, yyyyMMdd"));
        return exportPackage(args[1], args[2], args[3], args[4]);
    }
    return line.wrong(QStringLiteral("export takes REGISTER FROM TO FILE.zip, verify FILE.zip"));
}
