#include "sheets/workbook_export.h"

#include "ledger/compact_date.h"
#include "platform/paths.h"
#include "sheets/workbook_writer.h"
#include "sheets/xlsx_writer.h"

#include <QFileInfo>

namespace workbook_export {

void run(QWidget* owner, const UiSeams& seams, const Ledger& ledger, const QStringList& captions,
         const TextTable& table, const QString& doneText, const QString& name)
{
    const QString title = QStringLiteral("操作提示！");
    const auto path = seams.askSavePath(
        owner, {QStringLiteral("数据导出"),
                paths::inWorkingFolder(name.isEmpty() ? compact_date::of(seams.today()) : name),
                QStringLiteral("xls Files (*.xls);;Excel 工作簿 (*.xlsx)")});
    if (!path)
        return;
    if (ledger.occupies(*path)) {
        seams.notice(title, QStringLiteral("导出失败：") + Ledger::overwriteRefusal(*path));
        return;
    }
    const bool xlsx =
        QFileInfo(*path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0;
    const Result<void> written = xlsx ? XlsxWriter::save(*path, captions, table)
                                      : WorkbookWriter::save(*path, captions, table);
    if (written)
        seams.notice(title, doneText + *path);
    else
        seams.notice(title, QStringLiteral("导出失败：") + written.error());
}

} // namespace workbook_export
