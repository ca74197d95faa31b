#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

class TextTable;

// Writes a table of texts as an Excel 97-2003 workbook (BIFF8 in an OLE2
// compound file). Every cell is a text cell over the shared string table,
// except an empty text, which is a blank cell as Excel itself writes it.
// Rows beyond one worksheet go on into further sheets "date2", "date3", ...,
// each starting with the caption row.
class WorkbookWriter
{
public:
    static constexpr int kSheetRows = 65536; // the caption row and 65,535 data rows
    static constexpr int kMaxCellChars = 32767;

    struct Error : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    // The Workbook stream's bytes.
    static QByteArray workbookStream(const QStringList& captions, const TextTable& table);
    // The whole file. Throws Error when the container cannot be written.
    static QByteArray file(const QStringList& captions, const TextTable& table);
    // Writes the whole file to `path` through QSaveFile, replacing any file there.
    static Result<void> save(const QString& path, const QStringList& captions,
                             const TextTable& table);
    // The name of the sheet with the given index from 0.
    static QString sheetName(int index);
    // A cell's text as the formats hold it: at most 32,767 UTF-16 units,
    // never cutting a surrogate pair in two.
    static QString clipped(const QString& text);
};
