#pragma once

#include "sheets/text_table.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace testing_support {

// A table of texts held in memory, for the workbook writer.
class VectorTable : public TextTable
{
public:
    std::vector<QStringList> data;
    int width = 8;
    std::vector<int> amounts; // the amount columns

    int rows() const override { return static_cast<int>(data.size()); }
    int columns() const override { return width; }
    QString text(int row, int column) const override
    {
        const QStringList& r = data[static_cast<size_t>(row)];
        return column < r.size() ? r[column] : QString();
    }
    bool amountColumn(int column) const override
    {
        return std::find(amounts.begin(), amounts.end(), column) != amounts.end();
    }
};

} // namespace testing_support
