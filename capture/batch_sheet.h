#pragma once

#include "capture/claim_batch.h"
#include "sheets/text_table.h"

#include <QStringList>

// A batch as the workbook's cover sheet of the claim: one row for each line,
// every cell a text, then a subtotal row for each type of the counted lines
// (a trip's tickets, hotel and meals apart), the totals, and once the batch
// is claimed its claim number on a last row.
class BatchSheet final : public TextTable
{
public:
    static const QStringList kCaptions;
    // The columns, also the batch window's.
    enum Column
    {
        ColumnType,
        ColumnCode,
        ColumnNumber,
        ColumnAmount,
        ColumnIssueDate,
        ColumnSource,
        ColumnStatus,
        kColumns
    };

    // Whom and what the claim is booked to, on rows of their own after the
    // totals (where given).
    struct Names
    {
        QString claimant, department, category;
    };

    explicit BatchSheet(const ClaimBatch& batch, const Names& names = Names());

    int rows() const override
    {
        return m_batch.size() + int(m_subtotals.size()) + 1 + int(m_tail.size());
    }
    int columns() const override { return kColumns; }
    QString text(int row, int column) const override;
    bool amountColumn(int column) const override { return column == ColumnAmount; }
    // A line's cell, as the window shows it.
    static QString lineText(const ClaimBatch& batch, int row, int column);

    static const QString kScanned;  // the source of a scanned line: "扫描"
    static const QString kSubtotal; // "小计", on a type's subtotal row
    static const QString kClaimNo;  // "报销单号", on the claim number's row
    static const QString kInWords;  // "合计（大写）", the total in capital numerals

private:
    const ClaimBatch& m_batch;
    std::vector<ClaimBatch::Subtotal> m_subtotals;
    // After the totals: the total in words, the claim number once claimed,
    // the claimant, department and category where given (caption, text).
    std::vector<std::pair<QString, QString>> m_tail;
};
