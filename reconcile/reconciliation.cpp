#include "reconcile/reconciliation.h"

#include "einvoice/invoice_data.h"
#include "ledger/display_rule.h"

#include <QHash>

#include <array>
#include <optional>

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

namespace {

// A plain amount ("113.00", "-5.5", "20000") in cents; nullopt for
// anything else. Read by hand: a year's findings are added up at once.
std::optional<qint64> centsOf(const QString& text)
{
    int at = 0;
    const int size = text.size();
    const bool negative = size > 0 && text[0] == QLatin1Char('-');
    if (negative)
        ++at;
    qint64 whole = 0;
    int digits = 0;
    for (; at < size && text[at].isDigit() && text[at].unicode() < 0x80; ++at, ++digits) {
        if (digits >= 13)
            return std::nullopt;
        whole = whole * 10 + (text[at].unicode() - '0');
    }
    if (digits == 0)
        return std::nullopt;
    qint64 cents = 0;
    if (at < size && text[at] == QLatin1Char('.')) {
        ++at;
        int places = 0;
        for (; at < size && text[at].isDigit() && text[at].unicode() < 0x80; ++at, ++places) {
            if (places >= 2)
                return std::nullopt;
            cents = cents * 10 + (text[at].unicode() - '0');
        }
        if (places == 0)
            return std::nullopt;
        if (places == 1)
            cents *= 10;
    }
    if (at != size)
        return std::nullopt;
    const qint64 value = whole * 100 + cents;
    return negative ? -value : value;
}

} // namespace

std::array<Reconciliation::Totals, 4> Reconciliation::totals(const std::vector<Finding>& findings)
{
    std::array<Totals, 4> all{};
    for (const Finding& f : findings) {
        Totals& t = all[size_t(f.group)];
        ++t.count;
        if (const auto amount = centsOf(f.amount))
            t.amountCents += *amount;
        else
            ++t.unknown;
        t.taxCents += centsOf(f.tax).value_or(0);
    }
    return all;
}

QString Reconciliation::totalsText(Group group, const Totals& totals)
{
    QString text = QStringLiteral("%1 %2 张，价税合计 %3 元")
                       .arg(groupWord(group))
                       .arg(totals.count)
                       .arg(InvoiceData::centsText(totals.amountCents));
    if (totals.unknown > 0)
        text += QStringLiteral("，%1 张金额未知").arg(totals.unknown);
    return text;
}

bool Reconciliation::booked(const QString& booking)
{
    return booking.startsWith(QStringLiteral("已入账"));
}

std::vector<Reconciliation::Finding> Reconciliation::of(const InvoiceList& list,
                                                        const Ledger& ledger, const QString& from,
                                                        const QString& to, const QString& buyer)
{
    return of(
        [&list](const std::function<void(const ListedInvoice&)>& visit) {
            for (const ListedInvoice& i : list.invoices())
                visit(i);
        },
        ledger, from, to, buyer);
}

std::vector<Reconciliation::Finding> Reconciliation::ofKept(const Ledger& ledger,
                                                            const QString& from, const QString& to,
                                                            const QString& buyer)
{
    return of(
        [&](const std::function<void(const ListedInvoice&)>& visit) {
            ledger.listed(from, to, visit);
        },
        ledger, from, to, buyer);
}

std::vector<Reconciliation::Finding> Reconciliation::of(const ListSource& list,
                                                        const Ledger& ledger, const QString& from,
                                                        const QString& to, const QString& buyer)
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
    // The claims of the period, as much of each as a finding names, by invoice.
    struct Claim
    {
        QString code, number, issueDate, amount, tax, claimant, claimDate, claimNo;
        bool listed = false;
    };
    std::vector<Claim> claims;
    QHash<QString, size_t> claimed;
    ledger.search(period, [&](const Ledger::SearchRow& r) {
        const QString withTax = text(r, Ledger::kWithTaxColumn);
        const QString amount = withTax.isEmpty() ? text(r, 2) : withTax;
        claims.push_back(
            {text(r, 0), text(r, 1), text(r, 3), InvoiceData::withCents(amount).value_or(amount),
             text(r, Ledger::kTaxColumn), text(r, 4), text(r, 5), text(r, Ledger::kClaimNoColumn)});
        claimed.insert(claims.back().code + QLatin1Char('/') + claims.back().number,
                       claims.size() - 1);
    });

    std::array<std::vector<Finding>, 4> groups;
    const auto add = [&groups](Group g, Finding f) {
        f.group = g;
        groups[size_t(g)].push_back(std::move(f));
    };
    const auto withClaim = [](Finding f, const Claim& c) {
        f.claimant = c.claimant;
        f.claimDate = c.claimDate;
        f.claimNo = c.claimNo;
        return f;
    };
    const QString ours = buyer.trimmed();
    list([&](const ListedInvoice& i) {
        if (!inPeriod(i.issueDate))
            return;
        // Another company's invoice in the list was not received by this one.
        if (!ours.isEmpty() && !i.buyerTaxnum.trimmed().isEmpty() &&
            i.buyerTaxnum.trimmed().compare(ours, Qt::CaseInsensitive) != 0)
            return;
        Finding f{Group::ReceivedNotClaimed,
                  i.code,
                  i.number,
                  i.issueDate,
                  i.sellerName,
                  i.total,
                  i.tax,
                  i.status,
                  i.risk,
                  i.booking,
                  QString(),
                  QString(),
                  QString()};
        const auto at = claimed.find(i.key());
        if (at == claimed.end()) {
            const bool owed =
                i.status != QStringLiteral("已作废") && i.status != QStringLiteral("已红冲");
            if (owed)
                add(Group::ReceivedNotClaimed, f);
            return;
        }
        Claim& claim = claims[at.value()];
        claim.listed = true;
        f = withClaim(std::move(f), claim);
        if (!i.sound())
            add(Group::StatusDoubtful, f);
        if (!i.booking.isEmpty() && !booked(i.booking))
            add(Group::NotBooked, f);
    });
    for (const Claim& c : claims)
        if (!c.listed)
            add(Group::ClaimedNotReceived,
                withClaim({Group::ClaimedNotReceived, c.code, c.number, c.issueDate, QString(),
                           c.amount, InvoiceData::withCents(c.tax).value_or(c.tax), QString(),
                           QString(), QString(), QString(), QString(), QString()},
                          c));
    std::vector<Finding> all;
    for (auto& g : groups)
        for (Finding& f : g)
            all.push_back(std::move(f));
    return all;
}
