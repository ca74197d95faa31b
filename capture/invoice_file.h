#pragma once

#include "capture/invoice_types.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>

class QImage;

// Reads an invoice's QR payload from an e-invoice PDF, the same text a
// scanner reads from the printed code: the first page is rendered and its
// codes decoded; further pages are tried only when the first has none.
class InvoiceFile
{
public:
    // The first decoded text that parses as an invoice payload, or why none
    // was read.
    using Read = Result<QString>;

    // Pages are rendered at this resolution; an invoice's code decodes reliably.
    static constexpr double kDotsPerInch = 200.0;

    explicit InvoiceFile(InvoiceTypes types = InvoiceTypes());

    Read read(const QString& path) const;
    // The texts of the QR codes in `image`, in the decoder's order.
    static QStringList decode(const QImage& image);

    // The notice for a file without a readable invoice code.
    static QString failureNotice(const QString& path, const QString& failure);

private:
    InvoiceTypes m_types;
};
