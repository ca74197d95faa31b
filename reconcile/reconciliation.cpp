#include "reconcile/reconciliation.h"

#include "einvoice/invoice_data.h"
#include "ledger/display_rule.h"

#include <QHash>

#include <array>

QString Reconciliation::groupWord(Group group)
{
    switch (group) {
    case Group::ReceivedNotClaimed:
        return QStringLiteral("已收未报");
    case Group::ClaimedNotReceived:
        return QStringLiteral("已报未收");
    case Group::StatusDoubtful:
        return QStringLiteral("状态异常");
    case Group::NotBooked:
        break;
    }
    return QStringLiteral("未入账");
}

bool Reconciliation::booked(const QString& booking)
{
    return booking.startsWith(QStringLiteral("已入账"));
}

std::vector<Reconciliation::Finding> Reconciliation::of(const InvoiceList& list,
                                                        const Ledger& ledger, const QString& from,
                                                        const QString& to)
{
    const auto inPeriod = [&from, &to](const QString& day) {
        return (from.isEmpty() || day >= from) && (to.isEmpty() || day <= to);
    };
    Ledger::SearchCriteria period = Ledger::SearchCriteria::everything();
    if (!from.isEmpty())
        period.issueFrom = from;
    if (!to.isEmpty())
        period.issueTo = to;
    const auto text = [](const Ledger::SearchRow& r, int column) {
        return display::text(r[size_t(column)], display::NullAs::Empty);
    };
    // The claims of the period, by invoice.
    QHash<QString, size_t> claimed;
    const std::vector<Ledger::SearchRow> claims = ledger.search(period);
    for (size_t i = 0; i < claims.size(); ++i)
        claimed.insert(text(claims[i], 0) + QLatin1Char('/') + text(claims[i], 1), i);

    std::array<std::vector<Finding>, 4> groups;
    const auto add = [&groups](Group g, Finding f) {
        f.group = g;
        groups[size_t(g)].push_back(std::move(f));
    };
    const auto withClaim = [&text](Finding f, const Ledger::SearchRow& c) {
        f.claimant = text(c, 4);
        f.claimDate = text(c, 5);
        f.claimNo = text(c, Ledger::kClaimNoColumn);
        return f;
    };
    QHash<QString, bool> listed;
    for (const ListedInvoice& i : list.invoices()) {
        if (!inPeriod(i.issueDate))
            continue;
        listed.insert(i.key(), true);
        Finding f{Group::ReceivedNotClaimed,
                  i.code,
                  i.number,
                  i.issueDate,
                  i.sellerName,
                  i.total,
                  i.status,
                  i.risk,
                  i.booking,
                  QString(),
                  QString(),
                  QString()};
        const auto claim = claimed.find(i.key());
        if (claim == claimed.end()) {
            const bool owed =
                i.status != QStringLiteral("已作废") && i.status != QStringLiteral("已红冲");
            if (owed)
                add(Group::ReceivedNotClaimed, f);
            continue;
        }
        f = withClaim(std::move(f), claims[claim.value()]);
        if (!i.sound())
            add(Group::StatusDoubtful, f);
        if (!i.booking.isEmpty() && !booked(i.booking))
            add(Group::NotBooked, f);
    }
    for (const Ledger::SearchRow& c : claims) {
        const QString key = text(c, 0) + QLatin1Char('/') + text(c, 1);
        if (listed.contains(key))
            continue;
        add(Group::ClaimedNotReceived,
            withClaim({Group::ClaimedNotReceived, text(c, 0), text(c, 1), text(c, 3), QString(),
                       InvoiceData::withCents(text(c, Ledger::kWithTaxColumn).isEmpty()
                                                  ? text(c, 2)
                                                  : text(c, Ledger::kWithTaxColumn))
                           .value_or(text(c, 2)),
                       QString(), QString(), QString(), QString(), QString(), QString()},
                      c));
    }
    std::vector<Finding> all;
    for (auto& g : groups)
        for (Finding& f : g)
            all.push_back(std::move(f));
    return all;
}
