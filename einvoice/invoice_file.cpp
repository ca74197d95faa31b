#include "einvoice/invoice_file.h"

#include "einvoice/invoice_data.h"
#include "einvoice/ofd_invoice.h"
#include "einvoice/pdf_invoice.h"
#include "einvoice/picture_invoice.h"
#include "einvoice/xml_invoice.h"

#include <QFile>
#include <QFileInfo>

InvoiceFile::InvoiceFile(PayloadRule rule) : m_rule(std::move(rule)) {}

InvoiceFile::Read InvoiceFile::read(const QString& path) const
{
    return read(path, Control());
}

InvoiceFile::Read InvoiceFile::read(const QString& path, const Control& control) const
{
    ReadAll all = readAll(path, control);
    if (!all)
        return Read::failure(all.error());
    return Read::success(std::move(all.value().front()));
}

InvoiceFile::ReadAll InvoiceFile::readAll(const QString& path, const Control& control) const
{
    const QFileInfo info(path);
    if (!info.isFile())
        return ReadAll::failure(QStringLiteral("文件不存在"));
    if (info.size() > kMaxBytes)
        return ReadAll::failure(QStringLiteral("文件超过 20 MB"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadAll::failure(QStringLiteral("文件无法打开：") + file.errorString());
    QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes) // grown since it was looked at
        return ReadAll::failure(QStringLiteral("文件超过 20 MB"));
    return readAllBytes(info.fileName(), std::move(bytes), control);
}

InvoiceFile::Read InvoiceFile::readBytes(const QString& fileName, QByteArray bytes,
                                         const Control& control) const
{
    ReadAll all = readAllBytes(fileName, std::move(bytes), control);
    if (!all)
        return Read::failure(all.error());
    return Read::success(std::move(all.value().front()));
}

InvoiceFile::ReadAll InvoiceFile::readAllBytes(const QString& fileName, QByteArray bytes,
                                               const Control& control) const
{
    Found file;
    file.fileName = fileName;
    file.bytes = std::move(bytes);
    std::vector<Found> found;
    QString refused; // the first invoice's refusal, where none is taken
    // What a reader found: its payload where the type is taken, and what the
    // file's data adds to it.
    const auto take = [this, &file, &found, &refused](const QString& read, const QString& buyer,
                                                      const QString& total, const QString& tax,
                                                      const QString& trip, Source source) {
        const Result<QString> payload = accepted(read);
        if (!payload) {
            if (refused.isEmpty())
                refused = payload.error();
            return false;
        }
        Found f = file;
        f.payload = *payload;
        f.buyerTaxnum = buyer;
        f.totalWithTax = total;
        f.tax = tax;
        f.trip = trip;
        f.source = source;
        found.push_back(std::move(f));
        return true;
    };
    switch (formOf(fileName, file.bytes.left(1024))) {
    case Form::Pdf: {
        const Result<std::vector<PdfInvoice::Content>> all =
            PdfInvoice(m_rule).readAll(file.bytes, control);
        if (!all)
            return ReadAll::failure(all.error());
        for (const PdfInvoice::Content& c : *all)
            if (take(c.payload, c.buyerTaxnum, c.totalWithTax, c.tax, c.trip,
                     c.from == PdfInvoice::From::TextLayer  ? Source::TextLayer
                     : c.from == PdfInvoice::From::FileData ? Source::FileData
                                                            : Source::QrCode)) {
                found.back().page = all->size() > 1 ? c.page : 0;
                found.back().typeName = c.typeName;
                found.back().link = c.link;
            }
        break;
    }
    case Form::Picture: {
        const Result<QString> payload = PictureInvoice(m_rule).read(file.bytes);
        if (!payload)
            return ReadAll::failure(payload.error());
        take(*payload, QString(), QString(), QString(), QString(), Source::Photo);
        break;
    }
    case Form::Xml: {
        const Result<InvoiceData> c = XmlInvoice::read(file.bytes);
        if (!c)
            return ReadAll::failure(c.error());
        take(c->payload(), c->buyerTaxnum, c->totalWithTax, c->tax, c->trip,
             c->qrText.isEmpty() ? Source::FileData : Source::QrCode);
        break;
    }
    case Form::Ofd: {
        const Result<std::vector<OfdInvoice::Content>> all =
            OfdInvoice(m_rule).readAll(file.bytes, control.stop);
        if (!all)
            return ReadAll::failure(all.error());
        for (const OfdInvoice::Content& c : *all)
            if (take(c.payload, c.buyerTaxnum, c.totalWithTax, c.tax, c.trip,
                     c.fromCode ? Source::QrCode : Source::FileData))
                found.back().page = c.document;
        break;
    }
    }
    if (found.empty())
        return ReadAll::failure(refused);
    return ReadAll::success(std::move(found));
}

QString InvoiceFile::sourceName(Source source)
{
    switch (source) {
    case Source::FileData:
        return QStringLiteral("文件数据");
    case Source::TextLayer:
        return QStringLiteral("文字层");
    case Source::Photo:
        return QStringLiteral("照片中的二维码");
    case Source::QrCode:
        break;
    }
    return QStringLiteral("二维码");
}

QString InvoiceFile::readFrom(Source source)
{
    return (source == Source::Photo ? QStringLiteral("发票信息读自")
                                    : QStringLiteral("发票信息读自文件的")) +
           sourceName(source);
}

QString InvoiceFile::contentExtension(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(1024);
    if (head.startsWith("PK\x03\x04"))
        return QStringLiteral(".ofd");
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral(".png");
    if (head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral(".jpg");
    if (head.contains("%PDF-")) // as readers find it: within the first kilobyte
        return QStringLiteral(".pdf");
    const QByteArray start =
        head.startsWith("\xEF\xBB\xBF") ? head.mid(3).trimmed() : head.trimmed();
    if (start.startsWith("<?xml") || start.startsWith("<"))
        return QStringLiteral(".xml");
    return QString();
}

InvoiceFile::Form InvoiceFile::formOf(const QString& path, const QByteArray& head)
{
    if (head.startsWith("PK\x03\x04"))
        return Form::Ofd;
    if (head.contains("%PDF-"))
        return Form::Pdf;
    if (head.startsWith("\x89PNG\r\n\x1A\n") || head.startsWith("\xFF\xD8\xFF"))
        return Form::Picture;
    const QByteArray start =
        head.startsWith("\xEF\xBB\xBF") ? head.mid(3).trimmed() : head.trimmed();
    if (start.startsWith('<'))
        return Form::Xml;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("ofd"))
        return Form::Ofd;
    if (suffix == QLatin1String("xml"))
        return Form::Xml;
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg") ||
        suffix == QLatin1String("jpeg"))
        return Form::Picture;
    return Form::Pdf;
}

Result<QString> InvoiceFile::accepted(const QString& payload) const
{
    const PayloadVerdict verdict = m_rule(payload);
    switch (verdict.kind) {
    case PayloadVerdict::Kind::Accepted:
        return Result<QString>::success(payload);
    case PayloadVerdict::Kind::TypeNotEnabled:
        return Result<QString>::failure(QStringLiteral("发票类型未启用：") + verdict.type);
    case PayloadVerdict::Kind::NotInvoice:
        break;
    }
    return Result<QString>::failure(verdict.reason);
}

QString InvoiceFile::failureNotice(const QString& path, const QString& failure)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString what = suffix == QLatin1String("xml") || suffix == QLatin1String("ofd")
                             ? QStringLiteral("未能从文件中读取发票信息：")
                             : QStringLiteral("未能从文件中读取发票二维码：");
    return what + QFileInfo(path).fileName() + QStringLiteral("，") + failure;
}
