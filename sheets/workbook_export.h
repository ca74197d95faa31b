#pragma once

#include "ledger/ledger.h"
#include "platform/ui_seams.h"

#include <QStringList>

class QWidget;
class TextTable;

// Writes a table to a workbook the user chooses: the Excel 97-2003 filter
// first and default, .xlsx by the extension chosen; never onto the ledger.
// The outcome is told in a notice. The history's and the summary's exports.
// The file is named `name` by default (a claim number), else by the day.
namespace workbook_export {

void run(QWidget* owner, const UiSeams& seams, const Ledger& ledger, const QStringList& captions,
         const TextTable& table, const QString& doneText, const QString& name = QString());

} // namespace workbook_export
