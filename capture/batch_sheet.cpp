#include "capture/batch_sheet.h"

#include "sheets/amount_words.h"

const QStringList BatchSheet::kCaptions = {QStringLiteral("发票类型"), QStringLiteral("发票代码"),
                                           QStringLiteral("发票号码"), QStringLiteral("金额"),
                                           QStringLiteral("开票日期"), QStringLiteral("来源"),
                                           QStringLiteral("状态")};

const QString BatchSheet::kScanned = QStringLiteral("扫描");
const QString BatchSheet::kSubtotal = QStringLiteral("小计");
const QString BatchSheet::kClaimNo = QStringLiteral("报销单号");
const QString BatchSheet::kInWords = QStringLiteral("合计（大写）");

BatchSheet::BatchSheet(const ClaimBatch& batch, const Names& names)
    : m_batch(batch), m_subtotals(batch.subtotals())
{
    m_tail.emplace_back(kInWords, amount_words::of(batch.totals().amount));
    const std::pair<QString, QString> rows[] = {{kClaimNo, batch.claimNo()},
                                                {QStringLiteral("报销人"), names.claimant},
                                                {Ledger::kDepartmentCaption, names.department},
                                                {Ledger::kCategoryCaption, names.category}};
    for (const auto& [caption, text] : rows)
        if (!text.trimmed().isEmpty())
            m_tail.emplace_back(caption, text.trimmed());
}

QString BatchSheet::lineText(const ClaimBatch& batch, int row, int column)
{
    const ClaimBatch::Line& line = batch.line(row);
    if (column == ColumnSource) {
        if (line.source.isEmpty())
            return kScanned;
        // The file, where in it the invoice was read, and a ticket's trip.
        const QString& from = line.checked.readFrom;
        const QString file =
            from.isEmpty() ? line.source : QStringLiteral("%1（%2）").arg(line.source, from);
        return line.checked.trip.isEmpty() ? file : file + QLatin1Char(' ') + line.checked.trip;
    }
    if (column == ColumnStatus)
        return batch.statusText(row);
    const auto& invoice = line.checked.invoice;
    if (!invoice)
        return QString();
    switch (column) {
    case ColumnType:
        return invoice->typeName;
    case ColumnCode:
        return invoice->code;
    case ColumnNumber:
        return invoice->number;
    case ColumnAmount:
        return invoice->amount;
    case ColumnIssueDate:
        return invoice->issueDate;
    default:
        return QString();
    }
}

QString BatchSheet::text(int row, int column) const
{
    if (row < m_batch.size())
        return lineText(m_batch, row, column);
    if (const int type = row - m_batch.size(); type < int(m_subtotals.size())) {
        const ClaimBatch::Subtotal& s = m_subtotals[size_t(type)];
        switch (column) {
        case ColumnType:
            return s.typeName;
        case ColumnNumber:
            return kSubtotal;
        case ColumnAmount:
            return s.amount;
        case ColumnStatus:
            return QStringLiteral("%1 张").arg(s.count);
        default:
            return QString();
        }
    }
    if (const int tail = row - m_batch.size() - int(m_subtotals.size()) - 1; tail >= 0) {
        const auto& [caption, text] = m_tail.at(size_t(tail));
        if (column == ColumnType)
            return caption;
        return column == ColumnCode ? text : QString();
    }
    // The totals row: the claimable (or claimed) amount under the amounts.
    switch (column) {
    case ColumnType:
        return QStringLiteral("合计");
    case ColumnAmount:
        return m_batch.totals().amount;
    case ColumnStatus:
        return m_batch.totalsText();
    default:
        return QString();
    }
}
