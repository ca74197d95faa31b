#pragma once

#include "reconcile/reconciliation.h"
#include "sheets/text_table.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <optional>
#include <vector>

// A reconciliation's findings as its table shows them and its export writes
// them: each with its group, the invoice, the seller, the amounts, what the
// list says of it and the claim where there is one; all findings, or one
// group's.
class ReconcileModel : public QAbstractTableModel, public TextTable
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // 分类, 发票代码, 发票号码, 开票日期, 销方名称, 价税合计, 税额, 发票状态,
    // 发票风险等级, 入账状态, 报销人, 报销日期, 报销单号.
    static const QStringList kCaptions;

    // Shows the findings of `group`, or all where none is named.
    void setFindings(const std::vector<Reconciliation::Finding>& findings,
                     std::optional<Reconciliation::Group> group);
    const Reconciliation::Finding& finding(int row) const
    {
        return m_rows[static_cast<size_t>(row)];
    }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // TextTable
    int rows() const override { return static_cast<int>(m_rows.size()); }
    int columns() const override { return static_cast<int>(kCaptions.size()); }
    QString text(int row, int column) const override;
    bool amountColumn(int column) const override { return column == 5 || column == 6; }

private:
    std::vector<Reconciliation::Finding> m_rows;
};
