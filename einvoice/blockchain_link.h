#pragma once

#include "einvoice/invoice_data.h"
#include "platform/result.h"

#include <QString>

#include <optional>

// Shenzhen's blockchain e-invoices (深圳电子普通发票) carry no payload in
// their QR code but a verification link, which names the invoice's number
// (bill_num) and its total with tax in fen (total_amount); the code and issue
// date are printed only. Such an invoice is a form of the electronic ordinary
// invoice (type 10) and is claimed as one.
namespace blockchain_link {

inline const QString kTypeName = QStringLiteral("深圳电子普通发票");
inline const QString kNoCode = QStringLiteral("深圳电子普通发票的文字中没有发票代码或开票日期");
inline const QString kOtherNumber =
    QStringLiteral("深圳电子普通发票的二维码链接与文字中的发票号码不符");
inline const QString kOtherTotal =
    QStringLiteral("深圳电子普通发票的二维码链接与文字中的价税合计不符");
inline const QString kScanned = QStringLiteral(
    "这是深圳电子普通发票的查验链接，其中没有发票代码和开票日期，请打开该发票的 PDF 文件");

struct Link
{
    QString number;       // digits
    QString totalWithTax; // two places, from the fen
};

// The link a code's text is, where it is one (https or http, the tax
// bureau's host, both fields digits); nullopt for any other text.
std::optional<Link> parse(const QString& text);

// The invoice the link names, with the code, issue date and amount before
// tax from the printed text of its page; refused (kNoCode, kOtherNumber,
// kOtherTotal) where the text does not give them or says otherwise: an
// invoice is never claimed under a guessed code.
Result<InvoiceData> invoiceOf(const Link& link, const QString& pageText);

} // namespace blockchain_link
