#pragma once

#include "ledger/ledger.h"
#include "sheets/text_table.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

// The search result as the history table shows it, held compactly: every
// cell's display text as UTF-8 in buffers of a block of rows (codes, dates
// and amounts take a byte a character), with an offset per row and a byte
// length per cell. Rows arrive in blocks as the search reads them, so
// nothing is copied as the result grows. It is also the table the export
// writes.
class ResultModel : public QAbstractTableModel, public TextTable
{
    Q_OBJECT

public:
    // A found claim's own eight columns (Ledger::SearchRow), what it paid
    // with tax (价税合计), its claim number, its stored and re-checked state as
    // one (Ledger::checkState), its department and category.
    static constexpr int kColumns = 13;
    static constexpr int kWithTaxColumn = 8;
    static constexpr int kClaimNoColumn = 9;
    static constexpr int kStateColumn = 10;
    static constexpr int kDepartmentColumn = 11;
    static constexpr int kCategoryColumn = 12;

    // Rows built apart from the model, so a failed search leaves the shown rows alone.
    class Builder
    {
    public:
        void add(const Ledger::SearchRow& row);
        int rows() const { return static_cast<int>(m_rowStarts.size()); }
        // The amounts that read as numbers, added up.
        double amount() const { return m_amount; }

    private:
        friend class ResultModel;
        // A cell's length in m_lengths where it is shorter than kLong bytes;
        // a longer one's is kept in m_long, by cell.
        static constexpr uint8_t kLong = 255;
        QString text(int row, int column) const;
        uint32_t length(size_t cell) const;
        void shrink();

        std::vector<char> m_bytes;         // every cell's text, UTF-8, one after another
        std::vector<uint32_t> m_rowStarts; // where each row's first cell starts in m_bytes
        std::vector<uint8_t> m_lengths;    // each cell's length in bytes
        std::vector<std::pair<size_t, uint32_t>> m_long; // (cell, length), in cell order
        double m_amount = 0;
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setCaptions(const QStringList& captions);
    // Replaces the rows.
    void setRows(Builder&& rows);
    // Adds rows after the last.
    void appendRows(Builder&& rows);
    void clear();
    // The amounts of all rows that read as numbers, added up.
    double amount() const { return m_amount; }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // TextTable
    int rows() const override { return m_rows; }
    int columns() const override { return kColumns; }
    QString text(int row, int column) const override;
    bool amountColumn(int column) const override
    {
        return column == 2 || column == kWithTaxColumn; // ttamount, 价税合计
    }

private:
    QStringList m_captions;
    std::vector<Builder> m_blocks;
    std::vector<int> m_firstRows; // the first row of each block
    int m_rows = 0;
    double m_amount = 0;
};
