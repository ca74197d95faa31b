#pragma once

#include "support/einvoice_files.h"

#include <QStringList>
#include <QTextCodec>

#include <vector>

namespace testing_support {

// A cell of a list the tests write: a text (a shared string, or with
// `inline` an inline string) or a workbook number.
struct ListCell
{
    QString value;
    bool number = false;
    bool inlineText = false;
};
using ListRow = std::vector<ListCell>;

inline ListCell text(const QString& value)
{
    return {value, false, false};
}
inline ListCell number(const QString& value)
{
    return {value, true, false};
}
inline ListCell inlined(const QString& value)
{
    return {value, false, true};
}

// An .xlsx workbook of these sheets, as a spreadsheet program writes one:
// the workbook and its relationships, the shared strings, a part a sheet.
inline QByteArray listWorkbook(const std::vector<std::pair<QString, std::vector<ListRow>>>& sheets)
{
    const auto escaped = [](QString t) {
        return t.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
    };
    QStringList shared;
    ZipEntries entries;
    QString workbook = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>");
    QString rels = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                                  "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                  "relationships\">");
    for (size_t s = 0; s < sheets.size(); ++s) {
        workbook += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>")
                        .arg(escaped(sheets[s].first))
                        .arg(s + 1);
        rels +=
            QStringLiteral("<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/"
                           "officeDocument/2006/relationships/worksheet\" "
                           "Target=\"worksheets/sheet%1.xml\"/>")
                .arg(s + 1);
        QString data;
        for (size_t r = 0; r < sheets[s].second.size(); ++r) {
            data += QStringLiteral("<row r=\"%1\">").arg(r + 1);
            const ListRow& row = sheets[s].second[r];
            for (size_t c = 0; c < row.size(); ++c) {
                const QString ref = QString(QChar('A' + int(c))) + QString::number(r + 1);
                const ListCell& cell = row[c];
                if (cell.value.isEmpty())
                    continue;
                if (cell.number)
                    data += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, cell.value);
                else if (cell.inlineText)
                    data += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>")
                                .arg(ref, escaped(cell.value));
                else {
                    int at = shared.indexOf(cell.value);
                    if (at < 0) {
                        at = shared.size();
                        shared << cell.value;
                    }
                    data += QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(at);
                }
            }
            data += QStringLiteral("</row>");
        }
        entries.emplace_back(QStringLiteral("xl/worksheets/sheet%1.xml").arg(s + 1),
                             (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                                             "xmlns=\"http://schemas.openxmlformats.org/"
                                             "spreadsheetml/2006/main\"><sheetData>") +
                              data + QStringLiteral("</sheetData></worksheet>"))
                                 .toUtf8());
    }
    QString strings =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">");
    for (const QString& s : shared)
        strings += QStringLiteral("<si><t>%1</t></si>").arg(escaped(s));
    entries.emplace_back(QStringLiteral("xl/workbook.xml"),
                         (workbook + QStringLiteral("</sheets></workbook>")).toUtf8());
    entries.emplace_back(QStringLiteral("xl/_rels/workbook.xml.rels"),
                         (rels + QStringLiteral("</Relationships>")).toUtf8());
    entries.emplace_back(QStringLiteral("xl/sharedStrings.xml"),
                         (strings + QStringLiteral("</sst>")).toUtf8());
    return zipArchive(entries);
}

// The same sheet as a CSV text in GB18030, as a spreadsheet saves it on a
// Chinese Windows.
inline QByteArray listCsv(const std::vector<ListRow>& rows)
{
    QString text;
    for (const ListRow& row : rows) {
        QStringList cells;
        for (const ListCell& c : row)
            cells << (c.value.contains(',') ? '"' + c.value + '"' : c.value);
        text += cells.join(',') + QStringLiteral("\r\n");
    }
    return QTextCodec::codecForName("GB18030")->fromUnicode(text);
}

} // namespace testing_support
