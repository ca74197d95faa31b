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
    m_rowStarts.push_back(static_cast<uint32_t>(m_bytes.size()));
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
        const size_t before = m_bytes.size();
        // UTF-8 written straight into the block: codes, dates and amounts
        // a byte a character, Chinese three. A lone surrogate, which no
        // claim holds, goes through Qt's encoder.
        const ushort* units = shown.utf16();
        const int size = shown.size();
        m_bytes.resize(before + 3 * static_cast<size_t>(size));
        auto* out = reinterpret_cast<unsigned char*>(m_bytes.data() + before);
        bool lone = false;
        for (int i = 0; i < size && !lone; ++i) {
            const uint u = units[i];
            if (u < 0x80) {
                *out++ = static_cast<unsigned char>(u);
            } else if (u < 0x800) {
                *out++ = static_cast<unsigned char>(0xC0 | (u >> 6));
                *out++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            } else if (!QChar::isSurrogate(u)) {
                *out++ = static_cast<unsigned char>(0xE0 | (u >> 12));
                *out++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
                *out++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
            } else if (QChar::isHighSurrogate(u) && i + 1 < size &&
                       QChar::isLowSurrogate(units[i + 1])) {
                const uint c = QChar::surrogateToUcs4(static_cast<ushort>(u), units[++i]);
                *out++ = static_cast<unsigned char>(0xF0 | (c >> 18));
                *out++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
                *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            } else {
                lone = true;
            }
        }
        if (lone) {
            const QByteArray utf8 = shown.toUtf8();
            m_bytes.resize(before);
            m_bytes.insert(m_bytes.end(), utf8.constData(), utf8.constData() + utf8.size());
        } else {
            m_bytes.resize(static_cast<size_t>(reinterpret_cast<char*>(out) - m_bytes.data()));
        }
        const auto length = static_cast<uint32_t>(m_bytes.size() - before);
        if (length >= kLong)
            m_long.emplace_back(m_lengths.size(), length);
        m_lengths.push_back(static_cast<uint8_t>(std::min<uint32_t>(length, kLong)));
    }
}

uint32_t ResultModel::Builder::length(size_t cell) const
{
    if (m_lengths[cell] != kLong)
        return m_lengths[cell];
    const auto found =
        std::lower_bound(m_long.begin(), m_long.end(), cell,
                         [](const auto& entry, size_t c) { return entry.first < c; });
    return found->second;
}

QString ResultModel::Builder::text(int row, int column) const
{
    const size_t first = static_cast<size_t>(row) * kColumns;
    size_t begin = m_rowStarts[static_cast<size_t>(row)];
    for (size_t cell = first; cell < first + static_cast<size_t>(column); ++cell)
        begin += length(cell);
    return QString::fromUtf8(m_bytes.data() + begin,
                             static_cast<int>(length(first + static_cast<size_t>(column))));
}

void ResultModel::Builder::shrink()
{
    m_bytes.shrink_to_fit();
    m_rowStarts.shrink_to_fit();
    m_lengths.shrink_to_fit();
    m_long.shrink_to_fit();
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
        m_blocks.back().shrink();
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
    m_blocks.back().shrink();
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
    return m_blocks[b].text(row - m_firstRows[b], column);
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
