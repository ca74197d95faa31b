#include "history/print_sheet.h"

#include "history/text_table.h"

#include <algorithm>

namespace print_sheet {

QString html(const QString& title, const QStringList& captions, const TextTable& table,
             const QString& footer, int maxRows)
{
    const int rows = std::min(table.rows(), maxRows);
    QString heading = title.toHtmlEscaped();
    if (rows < table.rows())
        heading += QStringLiteral("（共 %1 条，打印前 %2 条）").arg(table.rows()).arg(rows);
    QString out = QStringLiteral("<h3>%1</h3><table border=\"1\" cellspacing=\"0\" "
                                 "cellpadding=\"3\"><tr>")
                      .arg(heading);
    for (const QString& c : captions)
        out += QStringLiteral("<th>%1</th>").arg(c.toHtmlEscaped());
    out += QStringLiteral("</tr>");
    for (int r = 0; r < rows; ++r) {
        out += QStringLiteral("<tr>");
        for (int c = 0; c < table.columns(); ++c)
            out += QStringLiteral("<td>%1</td>").arg(table.text(r, c).toHtmlEscaped());
        out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</table><p>%1</p>").arg(footer.toHtmlEscaped());
    return out;
}

} // namespace print_sheet
