#pragma once

#include <QString>

class QWidget;

// Qt's print preview of an HTML sheet, landscape: printed from there, or on
// Linux written to a PDF file.
namespace print_preview {

// `name` names the print job, and the PDF file a print to file suggests.
void show(QWidget* owner, const QString& html, const QString& name = QString());

} // namespace print_preview
