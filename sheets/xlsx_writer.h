#pragma once

#include <ctime>

#include "platform/result.h"

#include <QString>
#include <QStringList>

class TextTable;

// Writes a table of texts as an Excel workbook (.xlsx, Office Open XML),
// the package made here and zipped with libzip: the same sheet names,
// caption row and column order as the Excel 97-2003 export, every cell a
// text cell (codes, numbers and dates are never turned into numbers) but
// the plain decimals of the table's amount columns, which are numbers shown
// with two decimals so that a sum works; an empty text is left blank. Rows
// beyond one worksheet go on into further sheets, each starting with the
// caption row. The sheets are written to a scratch folder first, so that
// none is held in memory whole.
class XlsxWriter
{
public:
    static constexpr int kSheetRows = 1048576; // the caption row and 1,048,575 data rows

    // Writes the workbook to `path` so that a failure never replaces an
    // earlier file there. `sheetRows` is a sheet's rows, caption included.
    // `created`, where not 0, is the workbook's creation time (and its
    // parts'), so that the same rows give the same bytes.
    static Result<void> save(const QString& path, const QStringList& captions,
                             const TextTable& table, int sheetRows = kSheetRows,
                             time_t created = 0);
};
