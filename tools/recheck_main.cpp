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
#include "check/recheck_run.h"
#include "ledger/ledger_error.h"
#include "platform/paths.h"
#include "service/connect_settings.h"
#include "tools/command_line.h"
#include "tools/register_argument.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CommandLine line(QStringLiteral("Asks the check service again about the invoices claimed "
                                    "from FROM to TO (claim dates, yyyyMMdd)."),
                     QStringLiteral("DB/m.db|postgresql://user@host/db FROM TO"));
    if (const auto exit = line.parse(app, {3}))
        return *exit;
    const QStringList& args = line.arguments();
    static const QRegularExpression day(QStringLiteral("^\\d{8}$"));
    if (!day.match(args[1]).hasMatch() || !day.match(args[2]).hasMatch())
        return line.wrong(QStringLiteral("FROM and TO are claim dates, yyyyMMdd"));
    const ConnectSettings settings = ConnectSettings::load(paths::connectIni());
    const CompanyProfile company = CompanyProfile::load(paths::userIni());
    try {
        const Ledger ledger = register_argument::openAsIs(args[0]);
        const RecheckRun recheck(OnlineCheck(settings.checkHost, settings.checkPort),
                                 company.taxnum, ledger);
        const RecheckRun::Report report = recheck.run(
            ledger.recheckTargets(Ledger::SearchCriteria::claimedBetween(args[1], args[2])));
        for (const RecheckRun::Change& c : report.changed)
            std::printf("%s %s %s\n", qPrintable(c.code.isEmpty() ? QStringLiteral("-") : c.code),
                        qPrintable(c.number), qPrintable(c.state));
        // The summary after the changes; the register's failure on stderr.
        const QStringList lines = RecheckRun::lines(report);
        for (int i = 0; i < lines.size() - static_cast<int>(report.changed.size()); ++i)
            std::fprintf(lines[i] == report.failure ? stderr : stdout, "%s\n",
                         qPrintable(lines[i]));
        if (!report.failure.isEmpty())
            return CommandLine::kFailed;
        if (report.incomplete())
            return CommandLine::kIncomplete;
        return report.changed.empty() ? CommandLine::kDone : CommandLine::kFound;
    } catch (const LedgerError& e) {
        return CommandLine::failed(e.noticeText());
    }
}
