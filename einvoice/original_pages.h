#pragma once

#include "einvoice/invoice_file.h"

#include <QImage>
#include <QStringList>

#include <vector>

// What a kept original prints as, after its claim's sheet: a PDF's pages
// and a picture as they are; an OFD or XML invoice, whose look this
// program does not draw, as a page of the fields its data gives.
namespace original_pages {

struct Page
{
    QImage image;       // a page or picture; null for a page of fields
    QStringList fields; // "发票号码：…" lines, where there is no image
};

// At most PdfInvoice::kMaxPages pages of a PDF, each rendered at about 150 dpi;
// a file that cannot be read is a page of fields naming it and why.
std::vector<Page> of(const QString& fileName, const QByteArray& bytes, const InvoiceFile& reader);

} // namespace original_pages
