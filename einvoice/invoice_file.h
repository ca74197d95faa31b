#pragma once

#include "einvoice/payload_rule.h"
#include "einvoice/qr_image.h"
#include "einvoice/read_control.h"
#include "platform/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Reads an invoice from an e-invoice file in any of its three forms, or from
// a picture of the printed invoice (PNG, JPEG), as the payload a scanner
// would type for it, and keeps the file's bytes so the claim can store the
// original. The form is told by the content (formOf) and read by its own
// reader: PdfInvoice, OfdInvoice, XmlInvoice, PictureInvoice; each is
// bounded for hostile files, and files over 20 MB are refused here. Reading
// may run beside the UI thread, reporting each page and stopping when told.
class InvoiceFile
{
public:
    enum class Form
    {
        Pdf,
        Ofd,
        Xml,
        Picture, // a PNG or JPEG: a photo, screenshot or scan of the printed invoice
    };

    // Where the invoice was read from: its QR code (a PDF's page, a
    // picture, an image in an OFD, an XML's GraphCode), or the invoice's
    // data in the file (an XML's fields, an OFD's custom data), which a
    // clerk may trust less.
    enum class Source
    {
        QrCode,
        FileData,
        TextLayer, // a PDF's printed text, where no page's code decodes
        Photo,     // the code in a picture of the printed invoice
    };
    // "二维码", "文件数据", "文字层", "照片中的二维码", as the batch says it.
    // The extension an invoice file of these bytes has by its content
    // (".pdf", ".ofd", ".xml", ".png", ".jpg"); empty for any other content.
    static QString contentExtension(const QByteArray& bytes);
    static QString sourceName(Source source);
    // The form's word on it: "发票信息读自文件的…", or for a picture
    // "发票信息读自照片中的二维码".
    static QString readFrom(Source source);

    struct Found
    {
        QString payload; // as the invoice's QR code reads
        Source source = Source::QrCode;
        QString buyerTaxnum;  // where the file names the buyer; empty otherwise
        QString totalWithTax; // 价税合计 where the file's data or text gives it; empty otherwise
        QString tax{};        // 税额 where the file's data or text gives it; empty otherwise
        QString trip;         // a travel ticket's, where its data gives it
        QString fileName;     // without its folder
        QByteArray bytes;     // the whole file, as read
        int page = 0; // of a file holding several invoices: this one's page (an OFD's document)
        QString typeName{}; // the name it goes by where its type code's is not it
        QString link{};     // a blockchain invoice's verification link, kept with its claim
    };
    // The invoice, or why none was read.
    using Read = Result<Found>;
    // Every invoice a file holds (at least one), or why none was read.
    using ReadAll = Result<std::vector<Found>>;

    static constexpr double kMaxPixels = qr_image::kMaxPixels;
    static constexpr qint64 kMaxBytes = 20 * 1024 * 1024;
    using Control = ReadControl;

    // `rule` decides which code's text is an invoice this program takes.
    explicit InvoiceFile(PayloadRule rule);

    Read read(const QString& path) const;
    Read read(const QString& path, const Control& control) const;
    // The same for a file's bytes already read (at most kMaxBytes); `fileName`
    // tells the form where the content does not.
    Read readBytes(const QString& fileName, QByteArray bytes, const Control& control) const;
    // Every invoice of the file, for a batch: a PDF may hold several, each
    // with its page.
    ReadAll readAll(const QString& path, const Control& control = Control()) const;
    ReadAll readAllBytes(const QString& fileName, QByteArray bytes, const Control& control) const;
    // The form a file is read as: by its content, else by its name.
    static Form formOf(const QString& path, const QByteArray& head);
    // The notice for a file without a readable invoice.
    static QString failureNotice(const QString& path, const QString& failure);

private:
    // The payload of an invoice the file's data gives, if its type is accepted.
    Result<QString> accepted(const QString& payload) const;

    PayloadRule m_rule;
};
