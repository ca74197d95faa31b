#include "capture/claim_batch.h"

#include "einvoice/invoice_data.h"
#include "ledger/compact_date.h"

#include <algorithm>

const QString ClaimBatch::kChecking = QStringLiteral("核验中…");
const QString ClaimBatch::kClaimable = QStringLiteral("可报销");
const QString ClaimBatch::kUnchecked = QStringLiteral("（未核验）");
const QString ClaimBatch::kRepeated = QStringLiteral("本批次重复");
const QString ClaimBatch::kNotOwn = QStringLiteral("非本单位");
const QString ClaimBatch::kStored = QStringLiteral("本批次已报销");

int ClaimBatch::add(const QString& source, const std::optional<QrPayload>& invoice,
                    const std::optional<MailRef>& mail)
{
    Line line;
    line.id = m_nextId++;
    line.source = source;
    line.mail = mail;
    line.checked.invoice = invoice;
    m_lines.push_back(std::move(line));
    return m_lines.back().id;
}

int ClaimBatch::indexOf(int id) const
{
    const auto at =
        std::find_if(m_lines.begin(), m_lines.end(), [id](const Line& l) { return l.id == id; });
    return at == m_lines.end() ? -1 : int(at - m_lines.begin());
}

void ClaimBatch::settle(int id, Checked checked)
{
    const int row = indexOf(id);
    if (row >= 0)
        m_lines[size_t(row)].checked = std::move(checked);
}

void ClaimBatch::settle(int id, std::vector<Checked> checked)
{
    const int row = indexOf(id);
    if (row < 0 || checked.empty())
        return;
    const QString source = m_lines[size_t(row)].source;
    const auto named = [&source, many = checked.size() > 1](const Checked& c) {
        return many && c.page > 0 ? source + QStringLiteral("（第 %1 页）").arg(c.page) : source;
    };
    m_lines[size_t(row)].source = named(checked.front());
    for (size_t i = 1; i < checked.size(); ++i) {
        Line line;
        line.id = m_nextId++;
        line.source = named(checked[i]);
        line.mail = m_lines[size_t(row)].mail;
        line.checked = std::move(checked[i]);
        m_lines.insert(m_lines.begin() + row + int(i), std::move(line));
    }
    m_lines[size_t(row)].checked = std::move(checked.front());
}

ClaimBatch::Mails ClaimBatch::mails(const std::vector<int>& rows) const
{
    const auto same = [](const MailRef& a, const MailRef& b) {
        return a.mailbox == b.mailbox && a.uidValidity == b.uidValidity && a.uid == b.uid;
    };
    const auto has = [&same](const std::vector<MailRef>& list, const MailRef& m) {
        return std::any_of(list.begin(), list.end(), [&](const MailRef& o) { return same(o, m); });
    };
    Mails mails;
    for (const int row : rows)
        if (row >= 0 && row < size() && m_lines[size_t(row)].mail &&
            !has(mails.with, *m_lines[size_t(row)].mail))
            mails.with.push_back(*m_lines[size_t(row)].mail);
    for (const Line& l : m_lines)
        if (l.mail && !has(mails.with, *l.mail) && !has(mails.without, *l.mail))
            mails.without.push_back(*l.mail);
    return mails;
}

void ClaimBatch::remove(int row)
{
    if (row >= 0 && row < size())
        m_lines.erase(m_lines.begin() + row);
}

void ClaimBatch::clear()
{
    m_lines.clear();
    m_claimNo.clear();
}

bool ClaimBatch::repeated(int row) const
{
    const auto& mine = line(row).checked.invoice;
    if (!mine)
        return false;
    for (int i = 0; i < row; ++i) {
        const auto& other = line(i).checked.invoice;
        if (other && other->code == mine->code && other->number == mine->number)
            return true;
    }
    return false;
}

ClaimBatch::Status ClaimBatch::status(int row) const
{
    const Status own = line(row).checked.status;
    return own != Status::Stored && repeated(row) ? Status::Repeated : own;
}

QString ClaimBatch::statusText(int row) const
{
    const Checked& c = line(row).checked;
    switch (status(row)) {
    case Status::Checking:
        return kChecking;
    case Status::Claimable:
        if (!c.unchecked.isEmpty())
            return kClaimable + kUnchecked;
        return c.reason.isEmpty()
                   ? kClaimable
                   : kClaimable + QStringLiteral("（") + c.reason + QStringLiteral("）");
    case Status::Claimed:
        return QStringLiteral("已于 %1 报销").arg(compact_date::shown(c.claimedOn)) +
               (c.claimant.isEmpty() ? QString()
                                     : QStringLiteral("（") + c.claimant + QStringLiteral("）"));
    case Status::NotOwn:
        return kNotOwn;
    case Status::Unreadable:
        return QStringLiteral("未能读取（%1）").arg(c.reason);
    case Status::Stored:
        return kStored;
    case Status::Repeated:
        return kRepeated;
    }
    return QString();
}

bool ClaimBatch::checking() const
{
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [](const Line& l) { return l.checked.status == Status::Checking; });
}

ClaimBatch::Totals ClaimBatch::totals() const
{
    Totals t;
    t.lines = size();
    t.stored = std::any_of(m_lines.begin(), m_lines.end(),
                           [](const Line& l) { return l.checked.status == Status::Stored; });
    const Status counted = t.stored ? Status::Stored : Status::Claimable;
    QString sum = QStringLiteral("0.00");
    std::optional<QString> withTax = sum;
    for (int row = 0; row < size(); ++row) {
        if (status(row) != counted)
            continue;
        ++t.counted;
        const Checked& c = line(row).checked;
        // Amounts that are not plain decimals (never so in a QR code) add nothing.
        if (const auto added = InvoiceData::sum(sum, c.invoice->amount))
            sum = *added;
        // A fully digital invoice's code carries its total with tax; for one
        // with a code only its file can tell.
        const QString total = c.invoice->code.isEmpty() ? c.invoice->amount : c.totalWithTax;
        if (withTax)
            withTax = InvoiceData::sum(*withTax, total);
    }
    t.amount = sum;
    t.withTax = withTax.value_or(QString());
    return t;
}

std::vector<ClaimBatch::Subtotal> ClaimBatch::subtotals() const
{
    const Totals t = totals();
    const Status counted = t.stored ? Status::Stored : Status::Claimable;
    std::vector<Subtotal> out;
    for (int row = 0; row < size(); ++row) {
        if (status(row) != counted)
            continue;
        const QrPayload& invoice = *line(row).checked.invoice;
        auto group = std::find_if(out.begin(), out.end(), [&invoice](const Subtotal& s) {
            return s.typeName == invoice.typeName;
        });
        if (group == out.end())
            group = out.insert(out.end(), {invoice.typeName, 0, QStringLiteral("0.00")});
        ++group->count;
        if (const auto added = InvoiceData::sum(group->amount, invoice.amount))
            group->amount = *added;
    }
    return out;
}

QString ClaimBatch::totalsText() const
{
    const Totals t = totals();
    QString text = QStringLiteral("共 %1 张，%2 %3 张，%4 %5 元")
                       .arg(t.lines)
                       .arg(t.stored ? QStringLiteral("已报销") : kClaimable)
                       .arg(t.counted)
                       .arg(Ledger::kAmountTotal, t.amount);
    if (t.counted > 0 && !t.withTax.isEmpty() && t.withTax != t.amount)
        text += QStringLiteral("，价税合计 %1 元").arg(t.withTax);
    if (t.stored && !m_claimNo.isEmpty())
        text += QStringLiteral("，报销单号 ") + m_claimNo;
    return text;
}

std::vector<Ledger::NewClaim> ClaimBatch::claims(const Ledger::ClaimFields& fields,
                                                 const QString& claimDate,
                                                 std::vector<int>* rows) const
{
    std::vector<Ledger::NewClaim> out;
    for (int row = 0; row < size(); ++row) {
        const Checked& c = line(row).checked;
        if (status(row) != Status::Claimable)
            continue;
        const QrPayload& i = *c.invoice;
        // A ticket's trip is its remark where the batch has none.
        const QString& remark = fields.remark.isEmpty() ? c.trip : fields.remark;
        Ledger::Claim claim{i.code,      i.number,        i.amount,   i.issueDate,
                            i.checkCode, fields.claimant, claimDate,  fields.chker,
                            remark,      i.typeName,      c.unchecked};
        claim.department = fields.department;
        claim.category = fields.category;
        // Claimed through what the check doubts, or without it: the log says so.
        claim.doubts = c.doubts;
        if (!c.unchecked.isEmpty())
            claim.doubts << c.unchecked + Ledger::kClaimedStill;
        claim.checkedAmount = c.checkedAmount;
        claim.withTax = c.totalWithTax; // a file's, where it gives one
        claim.tax = c.tax;
        claim.link = c.link;
        out.push_back({claim, c.original});
        if (rows)
            rows->push_back(row);
    }
    return out;
}

int ClaimBatch::remarked() const
{
    int n = 0;
    for (int row = 0; row < size(); ++row)
        if (status(row) == Status::Claimable && !line(row).checked.reason.isEmpty())
            ++n;
    return n;
}

int ClaimBatch::unchecked() const
{
    int n = 0;
    for (int row = 0; row < size(); ++row)
        if (status(row) == Status::Claimable && !line(row).checked.unchecked.isEmpty())
            ++n;
    return n;
}

void ClaimBatch::markStored(const std::vector<int>& rows, const QString& claimNo)
{
    m_claimNo = claimNo;
    for (const int row : rows) {
        Checked& c = m_lines.at(size_t(row)).checked;
        c.status = Status::Stored;
        c.original.reset(); // in the register now
    }
}

void ClaimBatch::markClaimed(int row, const QString& date, const QString& claimant)
{
    Checked& c = m_lines.at(size_t(row)).checked;
    c.status = Status::Claimed;
    c.claimedOn = date;
    c.claimant = claimant;
}
