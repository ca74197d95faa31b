#pragma once

#include "einvoice/invoice_data.h"
#include "platform/result.h"

#include <QByteArray>

class XmlDocument;

// Reads a fully digital e-invoice in the accounts' XML form (root element
// EInvoice): the number, issue date, the total including tax, the kind
// (special or ordinary), buyer and seller. Elements are matched by local
// name, so any namespace prefix is accepted. Signatures are not checked.
class XmlInvoice
{
public:
    static Result<InvoiceData> read(const QByteArray& bytes);
    static Result<InvoiceData> read(const XmlDocument& xml);
};
