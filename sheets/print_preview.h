#pragma once

#include <QString>

class QWidget;

// Qt's print preview of an HTML sheet, landscape: printed from there, or on
// Linux written to a PDF file.
namespace print_preview {

void show(QWidget* owner, const QString& html);

} // namespace print_preview
