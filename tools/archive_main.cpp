// kovira-archive: a period's claims with their originals as one package.
//   kovira-archive export REGISTER FROM TO FILE.zip   (claim dates, yyyyMMdd)
//   kovira-archive verify FILE.zip
// REGISTER is a register file or a server URL (the password in libpq's
// password file). verify recomputes every digest and reads every original
// with the program's own readers; it prints what does not hold, one line per
// item. Exit status: 0 when all holds, 1 when something does not, 2 when the
// arguments are wrong or the register cannot be read.
#include "history/archive_package.h"
#include "ledger/ledger_error.h"
#include "platform/operator_identity.h"
#include "tools/register_argument.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: kovira-archive export DB/m.db|postgresql://user@host/db FROM TO "
                         "FILE.zip   (claim dates, yyyyMMdd)\n"
                         "       kovira-archive verify FILE.zip [--against REGISTER]\n");
    return 2;
}

int verify(const QString& path, const QString& against)
{
    QStringList problems = ArchivePackage::verify(path);
    if (!against.isEmpty()) {
        try {
            problems << ArchivePackage::compare(path, register_argument::openAsIs(against));
        } catch (const LedgerError& e) {
            std::fprintf(stderr, "kovira-archive: %s\n", qPrintable(e.noticeText()));
            return 2;
        }
    }
    for (const QString& p : problems)
        std::printf("%s\n", qPrintable(p));
    if (problems.isEmpty())
        std::printf("%s: every member, digest and original holds\n", qPrintable(path));
    return problems.isEmpty() ? 0 : 1;
}

int exportPackage(const QStringList& args)
{
    static const QRegularExpression day(QStringLiteral("^\\d{8}$"));
    if (!day.match(args[3]).hasMatch() || !day.match(args[4]).hasMatch())
        return usage();
    const QString& where = args[2];
    // The register as the manifest names it: never a password or a query.
    QUrl url(where);
    url.setPassword(QString());
    url.setQuery(QString());
    try {
        const Ledger ledger = register_argument::open(where);
        const QString name = ledger.path().isEmpty() ? url.toString() : QFileInfo(where).fileName();
        const platform::OperatorIdentity who = platform::OperatorIdentity::ofThisSession();
        const Ledger::SearchCriteria criteria{{}, {}, {}, {}, "0", "9", args[3], args[4]};
        const Result<int> done = ArchivePackage::write(
            ledger, criteria,
            {QStringLiteral(KOVIRA_VERSION), name,
             QStringLiteral("报销日期 %1 至 %2").arg(args[3], args[4]),
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             who.user + QLatin1Char('@') + who.computer},
            args[5]);
        if (!done) {
            std::fprintf(stderr, "kovira-archive: %s\n", qPrintable(done.error()));
            return 2;
        }
        std::printf("%s: %d claims\n", qPrintable(args[5]), *done);
        return 0;
    } catch (const LedgerError& e) {
        std::fprintf(stderr, "kovira-archive: %s\n", qPrintable(e.noticeText()));
        return 2;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("verify"))
        return verify(args[2], QString());
    if (args.size() == 5 && args[1] == QLatin1String("verify") &&
        args[3] == QLatin1String("--against"))
        return verify(args[2], args[4]);
    if (args.size() == 6 && args[1] == QLatin1String("export"))
        return exportPackage(args);
    return usage();
}
