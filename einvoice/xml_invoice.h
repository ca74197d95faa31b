#pragma once

#include "einvoice/invoice_data.h"
#include "platform/result.h"

#include <QByteArray>

class XmlDocument;

// Reads an e-invoice's XML: the fully digital invoice in the accounts' form
// (root element EInvoice), the older electronic invoice's (eInvoice) and an
// XBRL instance of the accounting data (xbrl, see XbrlInvoice): the number,
// issue date, the amount its QR code carries, the kind, buyer and seller.
// Elements are matched by local name, so any namespace prefix is accepted.
// Signatures are not checked.
class XmlInvoice
{
public:
    static Result<InvoiceData> read(const QByteArray& bytes);
    static Result<InvoiceData> read(const XmlDocument& xml);
};
