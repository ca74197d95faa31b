#pragma once

#include "ledger/ledger.h"
#include "sheets/text_table.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

// A summary as its table shows it and the export writes it: a row per group
// (the group, its count, its QR amount and its total with tax with two
// places, the claims found not 正常), then the total row.
class SummaryModel : public QAbstractTableModel, public TextTable
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    static const QString kTotalCaption; // "合计"

    void setRows(std::vector<Ledger::SummaryRow> rows, Ledger::Grouping grouping);
    // The group column's caption, then 张数, 金额合计, 价税合计 and 状态异常.
    QStringList captions() const;
    static QString groupCaption(Ledger::Grouping grouping);
    const std::vector<Ledger::SummaryRow>& groups() const { return m_rows; }
    // The claims whose amount does not read as a number, in all groups.
    qint64 unreadable() const { return m_total.unreadable; }
    // The claims whose total with tax is unknown, in all groups.
    qint64 withTaxUnknown() const { return m_total.withTaxUnknown; }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // TextTable
    int rows() const override { return m_rows.empty() ? 0 : static_cast<int>(m_rows.size()) + 1; }
    int columns() const override { return 5; }
    QString text(int row, int column) const override;
    bool amountColumn(int column) const override { return column == 2 || column == 3; }

private:
    std::vector<Ledger::SummaryRow> m_rows;
    Ledger::SummaryRow m_total;
    Ledger::Grouping m_grouping = Ledger::Grouping::Claimant;
};
