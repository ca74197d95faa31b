#pragma once

#include "einvoice/payload_rule.h"
#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <vector>

// Reads a fully digital e-invoice in its OFD form (a ZIP archive of XML
// parts and resources). The QR code is stored as an image resource: the
// images are decoded as a PDF page is, and each code that parses is an
// invoice, exactly the scanner's payload. Where none does, the fields come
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
        int document = 0;     // a file of several invoices: this one's document (from 1)
    };

    explicit OfdInvoice(PayloadRule rule);

    // The first invoice, as readAll() finds it.
    Result<Content> read(const QByteArray& bytes, const std::atomic<bool>* stop = nullptr) const;
    // Every invoice whose code the file's images hold, in the order stored
    // (a file of several documents may hold one each), or the one its data
    // gives: at least one, or why there is none.
    Result<std::vector<Content>> readAll(const QByteArray& bytes,
                                         const std::atomic<bool>* stop = nullptr) const;

private:
    PayloadRule m_rule;
};
