#pragma once

#include <QString>

// A table of texts, as the workbook writer reads it.
class TextTable
{
public:
    virtual ~TextTable() = default;
    virtual int rows() const = 0;
    virtual int columns() const = 0;
    virtual QString text(int row, int column) const = 0;
};
