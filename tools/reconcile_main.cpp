// kovira-reconcile REGISTER LIST [FROM TO]: the register's claims against
// the tax platform's list of the invoices issued to the company (its export
// 全量发票查询导出结果.xlsx, a CSV of the same table, or the bulk download's
// ZIP holding it), for the invoices issued from FROM to TO (yyyyMMdd) or
// all. Prints one line per finding — 已收未报, 已报未收, 状态异常 or 未入账,
// the invoice's code (or -) and number, the amount — then a summary. Exit
// status: 0 nothing found, 1 findings, 2 a failure (arguments, the list, the
// register). The register is read as it is, never brought up the schema ladder.
// An invoice the list names for another buyer (its 购方识别号 not the
// company's, as the working folder's settings name it) is not the company's.
#include "app/company_profile.h"
#include "ledger/ledger_error.h"
#include "platform/paths.h"
#include "reconcile/invoice_list.h"
#include "reconcile/reconciliation.h"
#include "tools/command_line.h"
#include "tools/register_argument.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CommandLine line(QStringLiteral("Reconciles the claims with the tax platform's list of the "
                                    "invoices issued to the company, for the invoices issued "
                                    "from FROM to TO (yyyyMMdd) or all."),
                     QStringLiteral("DB/m.db|postgresql://user@host/db LIST [FROM TO]"));
    if (const auto exit = line.parse(app, {2, 4}))
        return *exit;
    const QStringList& args = line.arguments();
    static const QRegularExpression day(QStringLiteral("^\\d{8}$"));
    const QString from = args.value(2);
    const QString to = args.value(3);
    if (args.size() == 4 && (!day.match(from).hasMatch() || !day.match(to).hasMatch()))
        return line.wrong(QStringLiteral("FROM and TO are issue dates, yyyyMMdd"));
    const Result<InvoiceList> list = InvoiceList::load(args[1]);
    if (!list)
        return CommandLine::failed(list.error());
    // The company's own invoices only: its taxpayer number, as the program's settings name it.
    const CompanyProfile company = CompanyProfile::load(paths::userIni());
    try {
        const Ledger ledger = register_argument::openAsIs(args[0]);
        const auto findings = Reconciliation::of(*list, ledger, from, to, company.taxnum);
        std::array<int, 4> counts{};
        for (const Reconciliation::Finding& f : findings) {
            ++counts[size_t(f.group)];
            std::printf("%s %s %s %s\n", qPrintable(Reconciliation::groupWord(f.group)),
                        qPrintable(f.code.isEmpty() ? QStringLiteral("-") : f.code),
                        qPrintable(f.number), qPrintable(f.amount));
        }
        QStringList summary;
        for (size_t g = 0; g < counts.size(); ++g)
            summary << QStringLiteral("%1 %2")
                           .arg(Reconciliation::groupWord(Reconciliation::Group(g)))
                           .arg(counts[g]);
        std::printf("%s\n", qPrintable(QStringLiteral("共 %1 条：").arg(findings.size()) +
                                       summary.join(QStringLiteral("，"))));
        return findings.empty() ? CommandLine::kDone : CommandLine::kFound;
    } catch (const LedgerError& e) {
        return CommandLine::failed(e.noticeText());
    }
}
