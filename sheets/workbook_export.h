#pragma once

#include "ledger/ledger.h"
#include "platform/ui_seams.h"

#include <QStringList>

class QWidget;
class TextTable;

// Writes a table to a workbook the user chooses: the Excel 97-2003 filter
// first and default, .xlsx by the extension chosen; never onto the ledger.
// The outcome is told in a notice. The history's and the summary's exports.
namespace workbook_export {

void run(QWidget* owner, const UiSeams& seams, const Ledger& ledger, const QStringList& captions,
         const TextTable& table, const QString& doneText);

} // namespace workbook_export
