#include "sheets/print_sheet.h"

#include "sheets/text_table.h"

#include <algorithm>

namespace print_sheet {

const QString kSignatures = QStringLiteral("报销人：____________　　审核人：____________　　"
                                           "批准人：____________");

QString html(const Sheet& sheet)
{
    const TextTable& table = sheet.table;
    const int rows = std::min(table.rows(), sheet.maxRows);
    QString heading = sheet.title.toHtmlEscaped();
    if (rows < table.rows())
        heading += QStringLiteral("（共 %1 条，打印前 %2 条）").arg(table.rows()).arg(rows);
    QString out;
    if (!sheet.company.isEmpty())
        out += QStringLiteral("<h2 align=\"center\">%1</h2>").arg(sheet.company.toHtmlEscaped());
    out += QStringLiteral("<h3 align=\"center\">%1</h3>").arg(heading);
    if (!sheet.subject.isEmpty())
        out += QStringLiteral("<p>%1</p>").arg(sheet.subject.toHtmlEscaped());
    out += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>");
    for (const QString& c : sheet.captions)
        out += QStringLiteral("<th>%1</th>").arg(c.toHtmlEscaped());
    out += QStringLiteral("</tr>");
    for (int r = 0; r < rows; ++r) {
        out += QStringLiteral("<tr>");
        for (int c = 0; c < table.columns(); ++c)
            out += QStringLiteral("<td>%1</td>").arg(table.text(r, c).toHtmlEscaped());
        out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</table><p>%1</p>").arg(sheet.footer.toHtmlEscaped());
    out += QStringLiteral("<p>&nbsp;</p><p>%1</p><p align=\"right\">打印日期：%2</p>")
               .arg(kSignatures.toHtmlEscaped(), sheet.printedOn.toHtmlEscaped());
    return out;
}

} // namespace print_sheet
