#include "history/result_model.h"

#include "ledger/display_rule.h"

void ResultModel::Builder::add(const Ledger::SearchRow& row)
{
    for (const StoredValue& value : row) {
        const QString shown = display::text(value, display::NullAs::None);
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
    m_chars = std::move(rows.m_chars);
    m_ends = std::move(rows.m_ends);
    m_chars.shrink_to_fit();
    m_ends.shrink_to_fit();
    endResetModel();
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
    const size_t cell = static_cast<size_t>(row) * kColumns + static_cast<size_t>(column);
    const uint32_t begin = cell == 0 ? 0 : m_ends[cell - 1];
    return QString(reinterpret_cast<const QChar*>(m_chars.data() + begin),
                   static_cast<int>(m_ends[cell] - begin));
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
