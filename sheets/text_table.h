#pragma once

#include <QString>
#include <QtGlobal>

// A table of texts, as the workbook writer reads it.
class TextTable
{
public:
    virtual ~TextTable() = default;
    virtual int rows() const = 0;
    virtual int columns() const = 0;
    virtual QString text(int row, int column) const = 0;
    // Whether the column holds amounts: a workbook format that has numbers
    // (.xlsx) writes them as numbers, so that a sum over them works.
    virtual bool amountColumn(int column) const
    {
        Q_UNUSED(column);
        return false;
    }
};
