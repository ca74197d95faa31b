#include "booking/voucher_export.h"

#include "invoice/invoice_types.h"
#include "invoice/passenger_vat.h"

#include "ledger/compact_date.h"
#include "ledger/display_rule.h"
#include "ledger/plain_text.h"
#include "platform/file_write.h"
#include "sheets/text_table.h"
#include "sheets/xlsx_writer.h"

#include <QRegularExpression>
#include <QTextCodec>

#include <cmath>
#include <map>
#include <optional>

namespace {

QString textOf(const Ledger::SearchRow& row, int column)
{
    return display::text(row[static_cast<size_t>(column)], display::NullAs::Empty);
}

// An amount as the register keeps it, in cents; nullopt where it is none.
std::optional<qint64> centsOf(const StoredValue& v)
{
    bool number = false;
    const double value = v.kind == StoredValue::Kind::Real ? v.real
                         : v.kind == StoredValue::Kind::Integer
                             ? double(v.integer)
                             : v.text.trimmed().toDouble(&number);
    if (v.kind == StoredValue::Kind::Null || (v.kind == StoredValue::Kind::Text && !number) ||
        !std::isfinite(value) || std::fabs(value) > 1e13)
        return std::nullopt;
    return std::llround(value * 100);
}

// The voucher lines as the workbook's rows.
class LinesTable final : public TextTable
{
public:
    explicit LinesTable(const std::vector<VoucherExport::Line>& lines) : m_lines(lines) {}
    int rows() const override { return static_cast<int>(m_lines.size()); }
    int columns() const override { return static_cast<int>(VoucherExport::kKingdeeColumns.size()); }
    QString text(int row, int column) const override
    {
        const VoucherExport::Line& l = m_lines[static_cast<size_t>(row)];
        switch (column) {
        case 0:
            return l.date;
        case 1:
            return l.word;
        case 2:
            return QString::number(l.number);
        case 3:
            return QString::number(l.attachments);
        case 4:
            return l.summary;
        case 5:
            return l.account;
        case 6:
            return l.accountName;
        case 7:
            return VoucherExport::amount(l.debitCents);
        case 8:
            return VoucherExport::amount(l.creditCents);
        default:
            return l.maker;
        }
    }
    bool amountColumn(int column) const override { return column == 7 || column == 8; }

private:
    const std::vector<VoucherExport::Line>& m_lines;
};

} // namespace

const QStringList VoucherExport::kKingdeeColumns = {
    QStringLiteral("日期"),     QStringLiteral("凭证字"),   QStringLiteral("凭证号"),
    QStringLiteral("附单据数"), QStringLiteral("摘要"),     QStringLiteral("科目代码"),
    QStringLiteral("科目名称"), QStringLiteral("借方金额"), QStringLiteral("贷方金额"),
    QStringLiteral("制单人")};
const QString VoucherExport::kWord = QStringLiteral("记");
const QString VoucherExport::kInputVat = QStringLiteral("进项税额");

QString VoucherExport::amount(qint64 cents)
{
    const qint64 whole = std::llabs(cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

Result<std::vector<VoucherExport::Line>>
VoucherExport::lines(const std::vector<Ledger::SearchRow>& rows, const CostLists& lists,
                     const QString& maker)
{
    using Lines = Result<std::vector<Line>>;
    if (rows.empty())
        return Lines::failure(QStringLiteral("没有可导出为凭证的报销记录"));
    struct Voucher
    {
        QString date, claimant, claimNo;
        int invoices = 0;
        std::vector<std::pair<QString, qint64>> debits; // category, cents; in order of first use
        qint64 inputVat = 0;                            // the deductible tax, cents
        qint64 total = 0;                               // what was paid, with tax
    };
    // The names of the types whose tax is deducted.
    QStringList deductible;
    const InvoiceTypes known = InvoiceTypes::all();
    for (const QString& code : lists.deductible)
        if (const auto name = known.name(code))
            deductible << *name;
    const QString railway = known.name(QStringLiteral("51")).value_or(QString());
    std::vector<Voucher> vouchers;
    std::map<QString, size_t> byVoucher; // a claim number, or a claimant and claim date
    QStringList missing;
    for (const Ledger::SearchRow& r : rows) {
        // code/number; a fully digital invoice by its number alone
        const QString invoice =
            textOf(r, 0).isEmpty() ? textOf(r, 1) : textOf(r, 0) + QLatin1Char('/') + textOf(r, 1);
        const QString category = textOf(r, Ledger::kCategoryColumn);
        // Paid with tax: the total the claim knows; a fully digital invoice's
        // QR amount is that total.
        std::optional<qint64> paid = centsOf(r[Ledger::kWithTaxColumn]);
        if (!paid && textOf(r, 0).isEmpty())
            paid = centsOf(r[2]);
        if (category.isEmpty())
            missing << QStringLiteral("发票 %1 没有费用类别").arg(invoice);
        else if (lists.accountOf(category).isEmpty())
            missing << QStringLiteral("费用类别 %1 没有科目代码（user.ini 的 [Categories]）")
                           .arg(category);
        if (!paid)
            missing << QStringLiteral("发票 %1 的价税合计未知").arg(invoice);
        // The deductible input VAT: the tax the invoice states, or for a
        // railway ticket the 9% its fare (its amount) holds. An air ticket's
        // amount holds the development fund too, which carries no VAT: its
        // tax is the one its file states or the clerk typed.
        qint64 tax = 0;
        const QString type = textOf(r, Ledger::kTypeColumn);
        if (paid && deductible.contains(type)) {
            if (const auto stated = centsOf(r[Ledger::kTaxColumn]))
                tax = *stated;
            else if (const auto before = centsOf(r[Ledger::kBeforeTaxColumn]))
                tax = *paid - *before;
            else if (type == railway)
                tax = passenger_vat::ofFare(*paid);
            else
                missing << QStringLiteral("发票 %1 的税额未知").arg(invoice);
        }
        if (!missing.isEmpty())
            continue;
        // One voucher per claim number; claims without one, per claimant and
        // claim date (a clerk's single scans of a day for one person).
        const QString claimNo = textOf(r, Ledger::kClaimNoColumn);
        const QString key = claimNo.isEmpty()
                                ? QStringLiteral("\x1f%1\x1f%2").arg(textOf(r, 4), textOf(r, 5))
                                : claimNo;
        size_t at = vouchers.size();
        const auto found = byVoucher.find(key);
        if (found != byVoucher.end())
            at = found->second;
        else
            byVoucher.emplace(key, at);
        if (at == vouchers.size())
            vouchers.push_back(
                {compact_date::shown(textOf(r, 5)), textOf(r, 4), claimNo, 0, {}, 0, 0});
        Voucher& v = vouchers[at];
        ++v.invoices;
        v.total += *paid;
        v.inputVat += tax;
        const qint64 expense = *paid - tax;
        auto debit = std::find_if(v.debits.begin(), v.debits.end(),
                                  [&category](const auto& d) { return d.first == category; });
        if (debit == v.debits.end())
            v.debits.emplace_back(category, expense);
        else
            debit->second += expense;
    }
    if (lists.creditAccount.isEmpty())
        missing << QStringLiteral("没有贷方科目（user.ini 的 [Vouchers] credit_account）");
    if (!deductible.isEmpty() && lists.inputVatAccount.isEmpty())
        missing << QStringLiteral("没有进项税额科目（user.ini 的 [Vouchers] input_vat_account）");
    missing.removeDuplicates();
    if (!missing.isEmpty())
        return Lines::failure(QStringLiteral("不能导出凭证：") +
                              missing.join(QStringLiteral("；")));

    std::vector<Line> lines;
    int number = 0;
    for (const Voucher& v : vouchers) {
        ++number;
        QString summary = v.claimant + QStringLiteral("报销");
        if (!v.claimNo.isEmpty())
            summary += QLatin1Char(' ') + v.claimNo;
        else if (v.invoices > 1)
            summary += QStringLiteral(" %1 张发票").arg(v.invoices);
        summary = summary.left(kSummaryChars);
        qint64 debits = 0;
        for (const auto& [category, cents] : v.debits) {
            lines.push_back({v.date, kWord, number, v.invoices, summary, lists.accountOf(category),
                             category, cents, 0, maker});
            debits += cents;
        }
        if (v.inputVat != 0) {
            lines.push_back({v.date, kWord, number, v.invoices, summary, lists.inputVatAccount,
                             kInputVat, v.inputVat, 0, maker});
            debits += v.inputVat;
        }
        if (debits != v.total) // cannot be, by the sums above: refuse rather than unbalance
            return Lines::failure(QStringLiteral("凭证 %1 借贷不平衡，未导出").arg(number));
        lines.push_back({v.date, kWord, number, v.invoices, summary, lists.creditAccount, QString(),
                         0, v.total, maker});
    }
    return Lines::success(std::move(lines));
}

QString VoucherExport::u8Text(const std::vector<Line>& lines)
{
    QString text;
    // A comma in a summary would split its field, a line break its line: the
    // full-width comma and a blank instead.
    const auto field = [](const QString& t) {
        return plain_text::oneLine(t).replace(QLatin1Char(','), QStringLiteral("，"));
    };
    for (const Line& l : lines)
        text += QStringList{l.date,
                            field(l.word),
                            QString::number(l.number),
                            QString::number(l.attachments),
                            field(l.summary),
                            field(l.account),
                            amount(l.debitCents),
                            amount(l.creditCents)}
                    .join(QLatin1Char(',')) +
                QStringLiteral("\r\n");
    return text;
}

Result<void> VoucherExport::write(const QString& path, Layout layout,
                                  const std::vector<Line>& lines)
{
    if (layout == Layout::Kingdee)
        return XlsxWriter::save(path, kKingdeeColumns, LinesTable(lines));
    // The import reads the system's code page of a Chinese Windows.
    QTextCodec* codec = QTextCodec::codecForName("GB18030");
    return file_write::save(path,
                            codec ? codec->fromUnicode(u8Text(lines)) : u8Text(lines).toUtf8());
}
