#include "history/result_model.h"

#include "ledger/display_rule.h"

#include <algorithm>

void ResultModel::Builder::add(const Ledger::SearchRow& row)
{
    const StoredValue& amount = row[2];
    if (amount.kind == StoredValue::Kind::Real)
        m_amount += amount.real;
    else if (amount.kind == StoredValue::Kind::Integer)
        m_amount += static_cast<double>(amount.integer);
    else if (amount.kind == StoredValue::Kind::Text) {
        bool number = false;
        const double value = amount.text.trimmed().toDouble(&number);
        if (number)
            m_amount += value;
    }
    // The claim's own columns, what it paid with tax, then its side columns;
    // the stored and the re-checked state shown as one.
    static const int kShown[kColumns] = {0,
                                         1,
                                         2,
                                         3,
                                         4,
                                         5,
                                         6,
                                         7,
                                         Ledger::kWithTaxColumn,
                                         Ledger::kClaimNoColumn,
                                         Ledger::kUncheckedColumn,
                                         Ledger::kDepartmentColumn,
                                         Ledger::kCategoryColumn};
    for (const int column : kShown) {
        // The side columns are absent rather than NULL where the claim has none.
        const bool sideColumn = column >= Ledger::kClaimNoColumn;
        const QString shown =
            column == Ledger::kUncheckedColumn
                ? Ledger::checkState(row)
                : display::text(row[size_t(column)],
                                sideColumn ? display::NullAs::Empty : display::NullAs::None);
        const auto* begin = reinterpret_cast<const char16_t*>(shown.utf16());
        m_chars.insert(m_chars.end(), begin, begin + shown.size());
        m_ends.push_back(static_cast<uint32_t>(m_chars.size()));
    }
}

void ResultModel::setCaptions(const QStringList& captions)
{
    m_captions = captions;
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

void ResultModel::setRows(Builder&& rows)
{
    beginResetModel();
    m_blocks.clear();
    m_firstRows.clear();
    m_rows = 0;
    m_amount = 0;
    if (rows.rows() > 0) {
        m_amount = rows.amount();
        m_rows = rows.rows();
        m_firstRows.push_back(0);
        m_blocks.push_back(std::move(rows));
        m_blocks.back().m_chars.shrink_to_fit();
        m_blocks.back().m_ends.shrink_to_fit();
    }
    endResetModel();
}

void ResultModel::appendRows(Builder&& rows)
{
    if (rows.rows() == 0)
        return;
    beginInsertRows(QModelIndex(), m_rows, m_rows + rows.rows() - 1);
    m_firstRows.push_back(m_rows);
    m_rows += rows.rows();
    m_amount += rows.amount();
    m_blocks.push_back(std::move(rows));
    m_blocks.back().m_chars.shrink_to_fit();
    m_blocks.back().m_ends.shrink_to_fit();
    endInsertRows();
}

void ResultModel::clear()
{
    setRows(Builder());
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows();
}

int ResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QString ResultModel::text(int row, int column) const
{
    const size_t b = static_cast<size_t>(
        std::upper_bound(m_firstRows.begin(), m_firstRows.end(), row) - m_firstRows.begin() - 1);
    const Builder& block = m_blocks[b];
    const size_t cell =
        static_cast<size_t>(row - m_firstRows[b]) * kColumns + static_cast<size_t>(column);
    const uint32_t begin = cell == 0 ? 0 : block.m_ends[cell - 1];
    return QString(reinterpret_cast<const QChar*>(block.m_chars.data() + begin),
                   static_cast<int>(block.m_ends[cell] - begin));
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return text(index.row(), index.column());
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section < m_captions.size())
        return m_captions[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}
