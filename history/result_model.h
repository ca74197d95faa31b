#pragma once

#include "history/text_table.h"
#include "ledger/ledger.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

// The search result as the history table shows it, held compactly: every
// cell's display text in one buffer, with an offset per cell. It is also the
// table the export writes.
class ResultModel : public QAbstractTableModel, public TextTable
{
    Q_OBJECT

public:
    static constexpr int kColumns = Ledger::kSearchColumns;

    // Rows built apart from the model, so a failed search leaves the shown rows alone.
    class Builder
    {
    public:
        void add(const Ledger::SearchRow& row);
        int rows() const { return static_cast<int>(m_ends.size() / kColumns); }

    private:
        friend class ResultModel;
        std::vector<char16_t> m_chars;
        std::vector<uint32_t> m_ends; // end of each cell's text in m_chars
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setCaptions(const QStringList& captions);
    void setRows(Builder&& rows);
    void clear();

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // TextTable
    int rows() const override { return static_cast<int>(m_ends.size() / kColumns); }
    int columns() const override { return kColumns; }
    QString text(int row, int column) const override;

private:
    QStringList m_captions;
    std::vector<char16_t> m_chars;
    std::vector<uint32_t> m_ends;
};
