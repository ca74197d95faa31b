#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The sheets of an .xlsx workbook (Office Open XML), each cell as the text
// the workbook holds: a shared or inline string, a number as written (a
// date as its serial number), TRUE or FALSE. Read from the file's bytes with
// libzip and a streaming XML reader, bounded for outside files: the parts
// read unpack to at most `maxPartBytes` each, at most `maxRows` rows and
// `maxColumns` columns a sheet, elements nested at most `maxDepth` deep.
namespace xlsx_reader {

struct Limits
{
    qint64 maxPartBytes = 256LL * 1024 * 1024;
    int maxRows = 1000000;
    int maxColumns = 256;
    int maxDepth = 32;
};

struct Sheet
{
    QString name;
    std::vector<QStringList> rows; // a row's missing cells are empty texts
};

// The sheets in the workbook's order, or why the file is not one.
Result<std::vector<Sheet>> read(const QByteArray& bytes, const Limits& limits = Limits());

// The column index of a cell reference ("C5" gives 2); -1 for none.
int columnOf(const QString& reference);
int columnOf(QStringView reference);

} // namespace xlsx_reader
