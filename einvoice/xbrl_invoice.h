#pragma once

#include "einvoice/invoice_data.h"
#include "platform/result.h"

class XmlDocument;

// Reads an invoice from an XBRL instance of the Ministry of Finance's
// accounting data standard for electronic vouchers (root xbrl), as it is
// attached to an e-invoice's OFD or handed out alone. Facts are matched by
// local name, whatever the taxonomy's namespace and version; contexts, units
// and the taxonomy itself are not needed to read an invoice and are not read.
class XbrlInvoice
{
public:
    static Result<InvoiceData> read(const XmlDocument& xml);
};
