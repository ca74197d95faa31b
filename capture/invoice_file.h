#pragma once

#include "capture/invoice_types.h"
#include "platform/result.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QImage;

// Reads an invoice from an e-invoice file in any of its three forms, as the
// payload a scanner would type for it, and keeps the file's bytes so the
// claim can store the original. A PDF's first page is rendered and its codes
// decoded; further pages are tried only when the first has none. The XML
// form is read by XmlInvoice, the OFD form by OfdInvoice. Bounded so that a
// hostile file cannot hold the program: files over 20 MB are refused, at
// most the first 5 pages are tried, and at most 40 megapixels are rendered
// for a file: a page is rendered at a lower resolution where 200 dpi would
// exceed what is left of them. Reading may run
// beside the UI thread, reporting each page and stopping when told.
class InvoiceFile
{
public:
    enum class Form
    {
        Pdf,
        Ofd,
        Xml
    };

    struct Found
    {
        QString payload;     // as the invoice's QR code reads
        QString buyerTaxnum; // where the file names the buyer; empty otherwise
        QString fileName;    // without its folder
        QByteArray bytes;    // the whole file, as read
    };
    // The invoice, or why none was read.
    using Read = Result<Found>;

    // Pages are rendered at this resolution; an invoice's code decodes reliably.
    static constexpr double kDotsPerInch = 200.0;
    static constexpr double kMaxPixels = 40e6;
    // No further page is tried with fewer pixels left: its code would not decode.
    static constexpr double kMinPagePixels = 1e6;
    static constexpr int kMaxPages = 5;
    static constexpr qint64 kMaxBytes = 20 * 1024 * 1024;
    // The failure of a read that was told to stop.
    static const QString kCancelled;

    // What a read running beside the UI thread reports and obeys.
    struct Control
    {
        std::function<void(int page)> page; // each page from 0 before it is rendered
        const std::atomic<bool>* stop = nullptr;
    };

    explicit InvoiceFile(InvoiceTypes types = InvoiceTypes());

    Read read(const QString& path) const;
    Read read(const QString& path, const Control& control) const;
    // The resolution a page of this size (in points) is rendered at, with
    // `pixels` left to render.
    static double renderDpi(const QSizeF& pagePoints, double pixels = kMaxPixels);
    // The texts of the QR codes in `image`, in the decoder's order.
    static QStringList decode(const QImage& image);

    // The form a file is read as: by its content, else by its name.
    static Form formOf(const QString& path, const QByteArray& head);
    // The notice for a file without a readable invoice.
    static QString failureNotice(const QString& path, const QString& failure);

private:
    Result<QString> readPdf(const QByteArray& bytes, const Control& control) const;
    // The payload of an invoice the file's data gives, if its type is accepted.
    Result<QString> accepted(const QString& payload) const;

    InvoiceTypes m_types;
};
