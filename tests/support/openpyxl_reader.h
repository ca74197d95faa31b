#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QtGlobal>

namespace testing_support {

// Every sheet of an .xlsx as an independent reader (openpyxl) sees it: its
// title and, per row, each cell's value (null for an empty cell), type and
// number format.
inline QJsonArray openpyxlSheets(const QString& path)
{
    static const char* const reader = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
sheets = []
for sheet in book.worksheets:
    rows = [[[cell.value, cell.data_type, getattr(cell, 'number_format', None)]
             for cell in row] for row in sheet.iter_rows()]
    sheets.append([sheet.title, rows])
json.dump(sheets, sys.stdout)
)";
    QProcess python;
    // Debian's python3, which has python3-openpyxl (scripts/install-deps).
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QLatin1String(reader), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        qFatal("openpyxl failed: %s", python.readAllStandardError().constData());
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace testing_support
