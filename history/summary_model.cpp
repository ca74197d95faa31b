#include "history/summary_model.h"

const QString SummaryModel::kTotalCaption = QStringLiteral("合计");

void SummaryModel::setRows(std::vector<Ledger::SummaryRow> rows, Ledger::Grouping grouping)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_grouping = grouping;
    m_total = {kTotalCaption, 0, 0, 0, 0, 0, 0};
    for (const Ledger::SummaryRow& r : m_rows) {
        m_total.count += r.count;
        m_total.amount += r.amount;
        m_total.unreadable += r.unreadable;
        m_total.flagged += r.flagged;
        m_total.withTax += r.withTax;
        m_total.withTaxUnknown += r.withTaxUnknown;
    }
    endResetModel();
}

QString SummaryModel::groupCaption(Ledger::Grouping grouping)
{
    switch (grouping) {
    case Ledger::Grouping::Claimant:
        return QStringLiteral("报销人");
    case Ledger::Grouping::Month:
        return QStringLiteral("报销月份");
    case Ledger::Grouping::Type:
        return QStringLiteral("发票类型");
    case Ledger::Grouping::Department:
        return Ledger::kDepartmentCaption;
    case Ledger::Grouping::Category:
        return Ledger::kCategoryCaption;
    case Ledger::Grouping::DepartmentCategory:
        return Ledger::kDepartmentCaption + Ledger::kCrossing + Ledger::kCategoryCaption;
    }
    return QString();
}

QStringList SummaryModel::captions() const
{
    return {groupCaption(m_grouping), QStringLiteral("张数"), QStringLiteral("金额合计"),
            Ledger::kWithTaxCaption, QStringLiteral("状态异常")};
}

int SummaryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows();
}

int SummaryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns();
}

QString SummaryModel::text(int row, int column) const
{
    const Ledger::SummaryRow& r =
        row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<size_t>(row)] : m_total;
    switch (column) {
    case 0:
        return r.group;
    case 1:
        return QString::number(r.count);
    case 2:
        return QString::number(r.amount, 'f', 2);
    case 3:
        return QString::number(r.withTax, 'f', 2);
    default: // the claims whose last re-check found them not 正常
        return QString::number(r.flagged);
    }
}

QVariant SummaryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant SummaryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
        return captions().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
