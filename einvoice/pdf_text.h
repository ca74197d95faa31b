#pragma once

#include "einvoice/invoice_data.h"

#include <QString>

#include <optional>

// An invoice from the text layer of its PDF, for a PDF whose QR code is lost
// (one converted from an OFD keeps its text but not its seal and code): the
// printed captions 发票代码, 发票号码, 开票日期, the 合计 row and 价税合计
// （小写）, and the first 纳税人识别号, which the standard layout prints for
// the buyer. The amount is the one the invoice's QR code would carry: before
// tax for an invoice with a code, with tax for a fully digital one. The type:
// a railway or air ticket where its heading names one, else special or
// ordinary as the text says.
namespace pdf_text {

// At most this much of a page's text is looked at.
constexpr int kMaxPageChars = 64 * 1024;

// nullopt where the text names no number, issue date or amount.
std::optional<InvoiceData> invoiceOf(const QString& text);

} // namespace pdf_text
