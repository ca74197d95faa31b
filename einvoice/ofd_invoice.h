#pragma once

#include "einvoice/payload_rule.h"
#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <atomic>

// Reads a fully digital e-invoice in its OFD form (a ZIP archive of XML
// parts and resources). The QR code is stored as an image resource: the
// images are decoded as a PDF page is, and the first code that parses is
// taken, exactly the scanner's payload. Where none does, the fields come
// from OFD.xml's custom data, or from an invoice XML attached to the file.
// The buyer's tax number is taken from the custom data where present.
// Bounded for outside files: at most 1,000 entries, 50 MB unpacked, and
// images of 40 megapixels in all decoded.
class OfdInvoice
{
public:
    static constexpr int kMaxEntries = 1000;
    static constexpr qint64 kMaxUnpacked = 50 * 1024 * 1024;

    struct Content
    {
        QString payload;
        QString buyerTaxnum;  // empty where the file does not name the buyer
        bool fromCode = true; // from a QR image (or a GraphCode), not the file's data
        QString totalWithTax; // 价税合计 where the file's data gives it; empty otherwise
        QString trip;         // a travel ticket's, from its attached data
        QString tax{};        // 税额 where the file's data gives it
    };

    explicit OfdInvoice(PayloadRule rule);

    Result<Content> read(const QByteArray& bytes, const std::atomic<bool>* stop = nullptr) const;

private:
    PayloadRule m_rule;
};
