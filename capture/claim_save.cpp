#include "capture/claim_save.h"

#include "booking/cost_lists.h"
#include "einvoice/invoice_data.h"
#include "invoice/qr_payload.h"
#include "ledger/compact_date.h"
#include "ledger/display_rule.h"
#include "ledger/invoice_key.h"
#include "ledger/ledger_error.h"
#include "ledger/plain_text.h"
#include "platform/background_work.h"

#include <algorithm>
#include <initializer_list>

const QString ClaimSave::kSavedNotice = QStringLiteral("添加成功！");
const QString ClaimSave::kNothingToClaim = QStringLiteral("没有可报销的发票");
const QString ClaimSave::kClaimantMissing = QStringLiteral("提示信息：请填写报销人！");
const QString ClaimSave::kAmountsDisagree = QStringLiteral("金额、税额与价税合计不符");
const QString ClaimSave::kDigitalTotalDiffers =
    QStringLiteral("数电发票的价税合计即发票金额，二者应相同");
const QString ClaimSave::kPaidNotAmount =
    QStringLiteral("税额和价税合计应为数字，最多两位小数，如：113.00");

namespace {

// Characters as a user counts them: code points, not UTF-16 units.
int characters(const QString& text)
{
    return text.toUcs4().size();
}

// ASCII digits only, as many as one of `lengths`.
bool digitsOfLength(const QString& text, std::initializer_list<int> lengths)
{
    return invoice_key::digitsOnly(text) &&
           std::find(lengths.begin(), lengths.end(), text.size()) != lengths.end();
}

bool hasBlankEnd(const QString& text)
{
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

} // namespace

ClaimSave::ClaimSave(Ledger ledger, InvoiceTypes types, bool requireCategory)
    : m_ledger(std::move(ledger)), m_types(std::move(types)), m_requireCategory(requireCategory)
{
}

Ledger::Claim ClaimSave::withPaid(Ledger::Claim c)
{
    QString& carried = c.fpcode.isEmpty() ? c.withTax : c.beforeTax;
    if (carried.isEmpty()) // as the register writes amounts: with two places
        carried = InvoiceData::withCents(c.ttamount).value_or(QString());
    // Typed figures stay as typed: one that is no amount is refused.
    c.beforeTax = c.beforeTax.trimmed();
    c.tax = c.tax.trimmed();
    c.withTax = c.withTax.trimmed();
    if (c.tax.isEmpty() && !c.beforeTax.isEmpty() && !c.withTax.isEmpty())
        c.tax = InvoiceData::difference(c.withTax, c.beforeTax).value_or(QString());
    else if (c.withTax.isEmpty() && !c.beforeTax.isEmpty() && !c.tax.isEmpty())
        c.withTax = InvoiceData::sum(c.beforeTax, c.tax).value_or(QString());
    else if (c.beforeTax.isEmpty() && !c.tax.isEmpty() && !c.withTax.isEmpty())
        c.beforeTax = InvoiceData::difference(c.withTax, c.tax).value_or(QString());
    return c;
}

QString ClaimSave::paidRefusal(const Ledger::Claim& c)
{
    for (const QString* paid : {&c.beforeTax, &c.tax, &c.withTax})
        if (!paid->isEmpty() && !InvoiceData::plainAmount(*paid))
            return kPaidNotAmount;
    // Before tax and tax add up to the total with tax, to the cent.
    if (Ledger::paidDisagrees(c.beforeTax, c.tax, c.withTax))
        return kAmountsDisagree;
    // A fully digital invoice's amount is its total with tax.
    if (c.fpcode.isEmpty() && !c.withTax.isEmpty() && InvoiceData::plainAmount(c.ttamount) &&
        InvoiceData::difference(c.withTax, c.ttamount) != QStringLiteral("0.00"))
        return kDigitalTotalDiffers;
    return QString();
}

ClaimSave::Decision ClaimSave::save(const Ledger::Claim& typed,
                                    const Ledger::OriginalFile* original) const
{
    const Ledger::Claim claim = withPaid(typed);
    if (const QString refused = refusal(claim); !refused.isEmpty())
        return {Outcome::Refused, refused, QString()};
    try {
        // Beside the UI thread: a large original may take a while to send.
        std::vector<StoredValue> dates;
        BackgroundWork::awaited([&] { dates = m_ledger.insertClaimOnce(claim, original); });
        if (!dates.empty())
            return alreadyClaimed(dates);
    } catch (const DuplicateClaim&) {
        // Claimed at another computer since the look-up: say when, as above.
        try {
            return alreadyClaimed(m_ledger.findClaimDate(claim.fpcode, claim.fpnum));
        } catch (const LedgerError& e) {
            return {Outcome::LedgerFailed, e.noticeText(), QString()};
        }
    } catch (const LedgerError& e) {
        return {Outcome::LedgerFailed, e.noticeText(), QString()};
    }
    return {Outcome::Saved, kSavedNotice, QString()};
}

QString ClaimSave::refusal(const Ledger::Claim& c) const
{
    if (!codeAndNumberComplete(c.fpcode, c.fpnum))
        return QStringLiteral("发票代码和发票号码不允许为空！");
    // A blank at either end would make a second claim of the same invoice.
    if (hasBlankEnd(c.fpcode) || hasBlankEnd(c.fpnum))
        return QStringLiteral("发票代码和发票号码首尾不能有空格！");
    // Digits only, as a scan takes them: a letter O for a zero would claim
    // the same invoice a second time under another number.
    if (QString reason = invoice_key::nonDigitReason(c.fpcode, c.fpnum); !reason.isEmpty())
        return reason;
    if (characters(c.kpdate) != 8)
        return QStringLiteral("提示信息：请正确填写开票日期，如：20210316");
    if (characters(c.claimdate) != 8)
        return QStringLiteral("提示信息：请正确填写报销日期，如：20210316");
    // Every claim names who claims it; the checker may stay empty.
    if (c.claimant.trimmed().isEmpty())
        return kClaimantMissing;
    // A scan made while the form was open types the payload into a field.
    if (claimFieldHoldsPayload(c))
        return QStringLiteral("报销人、核验人或备注中含有发票二维码内容，请检查后再录入！");
    if (m_requireCategory && c.category.isEmpty())
        return CostLists::kCategoryMissing;
    if (QString wrong = paidRefusal(c); !wrong.isEmpty())
        return wrong;
    // A line break or a control character would break the exports' lines.
    const std::pair<const char*, const QString*> names[] = {{"报销人", &c.claimant},
                                                            {"核验人", &c.chker},
                                                            {"备注", &c.remark},
                                                            {"部门", &c.department},
                                                            {"费用类别", &c.category}};
    for (const auto& [caption, text] : names)
        if (plain_text::hasControlCharacter(*text))
            return plain_text::controlCharacterNotice(QString::fromUtf8(caption));
    return QString();
}

std::vector<ClaimSave::Doubt> ClaimSave::doubts(const Ledger::Claim& c, const QString& today) const
{
    if (!refusal(c).isEmpty())
        return {};
    using F = Doubt::Field;
    std::vector<Doubt> found;
    const auto ask = [&found](F field, const QString& question) {
        found.push_back({field, question + QStringLiteral("，仍要保存吗？")});
    };
    if (!c.fpcode.isEmpty() && !digitsOfLength(c.fpcode, {10, 12}))
        ask(F::Code, QStringLiteral("发票代码应为10位或12位数字"));
    if (!digitsOfLength(c.fpnum, {8, InvoiceTypes::kFullyDigitalNumberChars}))
        ask(F::Number, QStringLiteral("发票号码应为8位或20位数字"));
    if (!InvoiceData::plainAmount(c.ttamount))
        ask(F::Amount, QStringLiteral("发票金额应为数字，最多两位小数，如：1200.00"));
    if (!compact_date::isCalendarDate(c.kpdate))
        ask(F::IssueDate, QStringLiteral("开票日期应为日历上的日期，如：20210316"));
    else if (c.kpdate > today) // no search with its default dates would find it
        ask(F::IssueDate, QStringLiteral("开票日期晚于今天"));
    if (!compact_date::isCalendarDate(c.claimdate))
        ask(F::ClaimDate, QStringLiteral("报销日期应为日历上的日期，如：20210316"));
    return found;
}

std::optional<Ledger::ClaimFields> ClaimSave::lastNames() const
{
    try {
        return m_ledger.lastNames();
    } catch (const LedgerError&) {
        return std::nullopt; // only an offer: the clerk types the names
    }
}

QStringList ClaimSave::knownNames() const
{
    try {
        return m_ledger.knownNames();
    } catch (const LedgerError&) {
        return {}; // only an offer, as the last names are
    }
}

ClaimSave::BatchDecision ClaimSave::saveAll(const std::vector<Ledger::NewClaim>& claims,
                                            const std::vector<Ledger::MailTaken>& mails) const
{
    if (claims.empty())
        return {Outcome::Refused, kNothingToClaim, std::nullopt, QString(), QString()};
    std::vector<Ledger::NewClaim> paid = claims;
    for (Ledger::NewClaim& c : paid) {
        c.claim = withPaid(c.claim);
        if (const QString refused = refusal(c.claim); !refused.isEmpty())
            return {Outcome::Refused, refused, std::nullopt, QString(), QString()};
    }
    try {
        Ledger::BatchOutcome stored;
        BackgroundWork::awaited([&] { stored = m_ledger.insertClaimsOnce(paid, true, mails); });
        if (stored.stored())
            return {Outcome::Saved, QString(), std::nullopt, QString(), QString(), stored.claimNo};
        const Ledger::Claim& twice = claims.at(*stored.duplicate).claim;
        const auto earlier = m_ledger.findClaimByInvoice(twice.fpcode, twice.fpnum);
        const auto shown = [](const StoredValue& v) {
            return display::text(v, display::NullAs::Empty);
        };
        return {Outcome::AlreadyClaimed, alreadyClaimed(stored.dates).notice, stored.duplicate,
                shown(stored.dates.front()),
                earlier.empty() ? QString() : shown(earlier.front().claimant)};
    } catch (const LedgerError& e) {
        return {Outcome::LedgerFailed, e.noticeText(), std::nullopt, QString(), QString()};
    }
}

ClaimSave::Decision ClaimSave::alreadyClaimed(const std::vector<StoredValue>& dates)
{
    const QString date =
        dates.empty() ? QString() : display::text(dates.front(), display::NullAs::Empty);
    return {Outcome::AlreadyClaimed,
            QStringLiteral("该发票已于") + date + QStringLiteral("完成报销！"), date};
}

// Both present; or, where fully digital invoices are accepted, no code and a
// number of exactly 20 characters (manual entry does not know the type).
bool ClaimSave::codeAndNumberComplete(const QString& code, const QString& number) const
{
    if (number.isEmpty())
        return false;
    if (!code.isEmpty())
        return true;
    return m_types.acceptsFullyDigital() &&
           characters(number) == InvoiceTypes::kFullyDigitalNumberChars;
}

bool ClaimSave::claimFieldHoldsPayload(const Ledger::Claim& c) const
{
    for (const QString* text : {&c.claimant, &c.chker, &c.remark})
        if (QrPayload::parse(*text, m_types))
            return true;
    return false;
}
