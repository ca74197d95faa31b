#pragma once

#include "einvoice/original_pages.h"

#include <QString>

#include <vector>

class QPrinter;
class QWidget;

// Qt's print preview of an HTML sheet, landscape; or, with the claim's kept
// originals after it, portrait, two originals to a page: printed from
// there, or on Linux written to a PDF file.
namespace print_preview {

using Originals = std::vector<original_pages::Page>;

// `name` names the print job, and the PDF file a print to file suggests.
void show(QWidget* owner, const QString& html, const QString& name = QString(),
          const Originals& originals = {});

// What show() prints: the sheet's pages, then the originals, each scaled to
// fit its half of a page, all in the printer's orientation.
void paint(QPrinter* printer, const QString& html, const Originals& originals);

} // namespace print_preview
