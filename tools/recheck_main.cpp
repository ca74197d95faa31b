// kovira-recheck REGISTER FROM TO: asks the check service again about the
// invoices claimed from FROM to TO (yyyyMMdd, claim dates), as 重新核验 in
// the history window does, for a scheduled task. It works in its current
// directory as the program does: the check service from config/connect.ini,
// the company's taxpayer number from config/user.ini. REGISTER is a register
// file or a server URL (postgresql://…, the password in libpq's password
// file). Prints one line per claim whose state changed and a summary. Exit
// status: 0 every claim was answered and none changed, 1 some changed, 2 a
// failure (arguments, settings, the register), 3 not every claim got an
// answer (the service down or at its daily limit, answers not understood).
// The register is taken as it is, never brought up the schema ladder.
#include "app/company_profile.h"
#include "capture/recheck_run.h"
#include "ledger/ledger_error.h"
#include "platform/paths.h"
#include "service/connect_settings.h"
#include "tools/register_argument.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    static const QRegularExpression day(QStringLiteral("^\\d{8}$"));
    if (args.size() != 4 || !day.match(args[2]).hasMatch() || !day.match(args[3]).hasMatch()) {
        std::fprintf(stderr, "usage: kovira-recheck DB/m.db|postgresql://user@host/db "
                             "FROM TO   (claim dates, yyyyMMdd)\n");
        return 2;
    }
    const ConnectSettings settings = ConnectSettings::load(paths::connectIni());
    const CompanyProfile company = CompanyProfile::load(paths::userIni());
    try {
        const Ledger ledger = register_argument::openAsIs(args[1]);
        Ledger::SearchCriteria criteria{{}, {}, {}, {}, "0", "9", args[2], args[3]};
        const RecheckRun recheck(OnlineCheck(settings.checkHost, settings.checkPort),
                                 company.taxnum, ledger);
        const RecheckRun::Report report = recheck.run(ledger.recheckTargets(criteria));
        for (const RecheckRun::Change& c : report.changed)
            std::printf("%s %s %s\n", qPrintable(c.code.isEmpty() ? QStringLiteral("-") : c.code),
                        qPrintable(c.number), qPrintable(c.state));
        // The summary after the changes; the register's failure on stderr.
        const QStringList lines = RecheckRun::lines(report);
        for (int i = 0; i < lines.size() - static_cast<int>(report.changed.size()); ++i)
            std::fprintf(lines[i] == report.failure ? stderr : stdout, "%s\n",
                         qPrintable(lines[i]));
        if (!report.failure.isEmpty())
            return 2;
        if (report.incomplete())
            return 3;
        return report.changed.empty() ? 0 : 1;
    } catch (const LedgerError& e) {
        std::fprintf(stderr, "kovira-recheck: %s\n", qPrintable(e.noticeText()));
        return 2;
    }
}
