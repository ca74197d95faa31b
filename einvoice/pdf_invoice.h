#pragma once

#include "einvoice/payload_rule.h"
#include "einvoice/qr_image.h"
#include "einvoice/read_control.h"
#include "platform/result.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <vector>

// Reads the invoices of a PDF: each page is rendered and its codes decoded,
// a page whose code names another invoice than the pages before adding one
// (a file may hold several, merged by their owner). A code that is a
// Shenzhen blockchain invoice's link is read with its page's printed text
// (blockchain_link). An invoice XML attached to the PDF (the railway's
// tickets attach their XBRL) names the buyer, the total with tax and the
// trip of the invoice of its own number, and is the invoice where no code
// decodes; without either, the pages' printed text (where Poppler's reads
// as noise, the content's own strings as GBK). Bounded for outside
// files: at most the first 5 pages,
// 40 megapixels rendered in all (a page at a lower resolution where 200 dpi
// would exceed what is left), attachments read up to 1 MB.
class PdfInvoice
{
public:
    // Pages are rendered at this resolution; an invoice's code decodes reliably.
    static constexpr double kDotsPerInch = 200.0;
    static constexpr double kMaxPixels = qr_image::kMaxPixels;
    // No further page is tried with fewer pixels left: its code would not decode.
    static constexpr double kMinPagePixels = 1e6;
    static constexpr int kMaxPages = 5;
    // An XML attached to a PDF is read up to this size; an invoice's is some kilobytes.
    static constexpr int kMaxAttachedBytes = 1024 * 1024;
    // The pages' content is read as GBK text up to this much, where the
    // text layer gives no invoice.
    static constexpr int kMaxContentBytes = 4 * 1024 * 1024;

    enum class From
    {
        Code,      // a page's QR code, or the text of the attached invoice's own code
        FileData,  // the attached invoice's fields
        TextLayer, // the pages' printed text
    };
    struct Content
    {
        QString payload; // a page's code accepted by the rule; else as the data or text give it
        From from = From::Code;
        QString buyerTaxnum;  // where the file names the buyer
        QString totalWithTax; // 价税合计 where its data or text gives it
        QString trip;         // a travel ticket's, from its attached data
        QString tax{};        // 税额 where its data or text gives it
        int page = 0;         // the page whose code it is (from 1); 0: the file's data or text
        QString typeName{};   // the name it goes by where its type code's is not it
        QString link{};       // a blockchain invoice's verification link
    };

    explicit PdfInvoice(PayloadRule rule);

    // The first invoice, as readAll() finds it.
    Result<Content> read(const QByteArray& bytes, const ReadControl& control) const;
    // Every invoice, in page order: at least one, or why there is none.
    Result<std::vector<Content>> readAll(const QByteArray& bytes, const ReadControl& control) const;

    // The resolution a page of this size (in points) is rendered at, with
    // `pixels` left to render.
    static double renderDpi(const QSizeF& pagePoints, double pixels = kMaxPixels);

private:
    PayloadRule m_rule;
};
