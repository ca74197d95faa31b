#include "history/reconcile_model.h"

const QStringList ReconcileModel::kCaptions = {
    QStringLiteral("分类"),     QStringLiteral("发票代码"), QStringLiteral("发票号码"),
    QStringLiteral("开票日期"), QStringLiteral("销方名称"), Ledger::kWithTaxCaption,
    QStringLiteral("税额"),     QStringLiteral("发票状态"), QStringLiteral("发票风险等级"),
    QStringLiteral("入账状态"), QStringLiteral("报销人"),   QStringLiteral("报销日期"),
    QStringLiteral("报销单号")};

void ReconcileModel::setFindings(const std::vector<Reconciliation::Finding>& findings,
                                 std::optional<Reconciliation::Group> group)
{
    beginResetModel();
    m_rows.clear();
    for (const Reconciliation::Finding& f : findings)
        if (!group || f.group == *group)
            m_rows.push_back(f);
    endResetModel();
}

int ReconcileModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows();
}

int ReconcileModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns();
}

QString ReconcileModel::text(int row, int column) const
{
    const Reconciliation::Finding& f = finding(row);
    switch (column) {
    case 0:
        return Reconciliation::groupWord(f.group);
    case 1:
        return f.code;
    case 2:
        return f.number;
    case 3:
        return f.issueDate;
    case 4:
        return f.seller;
    case 5:
        return f.amount;
    case 6:
        return f.tax;
    case 7:
        return f.status;
    case 8:
        return f.risk;
    case 9:
        return f.booking;
    case 10:
        return f.claimant;
    case 11:
        return f.claimDate;
    default:
        return f.claimNo;
    }
}

QVariant ReconcileModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && amountColumn(index.column()))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ReconcileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return kCaptions.value(section);
    return section + 1;
}
