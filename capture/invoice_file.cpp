#include "capture/invoice_file.h"

#include "capture/invoice_data.h"
#include "capture/ofd_invoice.h"
#include "capture/qr_payload.h"
#include "capture/xml_invoice.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <poppler-qt5.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <memory>

const QString InvoiceFile::kCancelled = QStringLiteral("已取消");

InvoiceFile::InvoiceFile(InvoiceTypes types) : m_types(std::move(types)) {}

double InvoiceFile::renderDpi(const QSizeF& pagePoints, double pixels)
{
    const double inches = (pagePoints.width() / 72.0) * (pagePoints.height() / 72.0);
    if (inches <= 0 || inches * kDotsPerInch * kDotsPerInch <= pixels)
        return kDotsPerInch;
    return std::sqrt(std::max(pixels, 0.0) / inches);
}

QStringList InvoiceFile::decode(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setMaxNumberOfSymbols(8);
    QStringList texts;
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints))
        if (r.isValid())
            texts << QString::fromStdString(r.text());
    return texts;
}

InvoiceFile::Read InvoiceFile::read(const QString& path) const
{
    return read(path, Control());
}

InvoiceFile::Read InvoiceFile::read(const QString& path, const Control& control) const
{
    const QFileInfo info(path);
    if (!info.isFile())
        return Read::failure(QStringLiteral("文件不存在"));
    if (info.size() > kMaxBytes)
        return Read::failure(QStringLiteral("文件超过 20 MB"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Read::failure(QStringLiteral("文件无法打开：") + file.errorString());
    Found found;
    found.fileName = info.fileName();
    found.bytes = file.read(kMaxBytes + 1);
    if (found.bytes.size() > kMaxBytes) // grown since it was looked at
        return Read::failure(QStringLiteral("文件超过 20 MB"));

    Result<QString> payload;
    switch (formOf(path, found.bytes.left(1024))) {
    case Form::Pdf:
        payload = readPdf(found.bytes, control);
        break;
    case Form::Xml: {
        const Result<InvoiceData> invoice = XmlInvoice::read(found.bytes);
        if (!invoice)
            return Read::failure(invoice.error());
        payload = accepted(invoice->payload());
        found.buyerTaxnum = invoice->buyerTaxnum;
        break;
    }
    case Form::Ofd: {
        const Result<OfdInvoice::Content> content =
            OfdInvoice(m_types).read(found.bytes, control.stop);
        if (!content)
            return Read::failure(content.error());
        payload = accepted(content->payload);
        found.buyerTaxnum = content->buyerTaxnum;
        break;
    }
    }
    if (!payload)
        return Read::failure(payload.error());
    found.payload = *payload;
    return Read::success(std::move(found));
}

InvoiceFile::Form InvoiceFile::formOf(const QString& path, const QByteArray& head)
{
    if (head.startsWith("PK\x03\x04"))
        return Form::Ofd;
    if (head.contains("%PDF-"))
        return Form::Pdf;
    const QByteArray start =
        head.startsWith("\xEF\xBB\xBF") ? head.mid(3).trimmed() : head.trimmed();
    if (start.startsWith('<'))
        return Form::Xml;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("ofd"))
        return Form::Ofd;
    if (suffix == QLatin1String("xml"))
        return Form::Xml;
    return Form::Pdf;
}

Result<QString> InvoiceFile::accepted(const QString& payload) const
{
    const QString why = QrPayload::refusal(payload, m_types);
    if (why.isEmpty())
        return Result<QString>::success(payload);
    if (!why.startsWith(QrPayload::kTypeNotEnabled))
        return Result<QString>::failure(why);
    return Result<QString>::failure(QStringLiteral("发票类型未启用：") +
                                    payload.section(QLatin1Char(','), 1, 1));
}

Result<QString> InvoiceFile::readPdf(const QByteArray& bytes, const Control& control) const
{
    using R = Result<QString>;
    const auto stopped = [&control] { return control.stop && control.stop->load(); };
    const std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(bytes));
    if (!doc)
        return R::failure(QStringLiteral("文件已损坏或不是 PDF 文件"));
    if (doc->isLocked())
        return R::failure(QStringLiteral("文件已加密"));

    const int pages = std::min(doc->numPages(), kMaxPages);
    double pixelsLeft = kMaxPixels; // for the whole file: large pages do not add up
    for (int i = 0; i < pages && pixelsLeft >= kMinPagePixels; ++i) {
        if (stopped())
            return R::failure(kCancelled);
        if (control.page)
            control.page(i);
        const std::unique_ptr<Poppler::Page> page(doc->page(i));
        if (!page)
            continue;
        const double dpi = renderDpi(page->pageSizeF(), pixelsLeft);
        const QImage image = page->renderToImage(
            dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
            [](const QVariant& stop) {
                const auto* flag = static_cast<const std::atomic<bool>*>(stop.value<void*>());
                return flag && flag->load();
            },
            QVariant::fromValue(static_cast<void*>(const_cast<std::atomic<bool>*>(control.stop))));
        if (stopped())
            return R::failure(kCancelled);
        pixelsLeft -= double(image.width()) * image.height();
        const QStringList texts = decode(image);
        if (texts.isEmpty())
            continue; // no code on this page: try the next
        for (const QString& text : texts)
            if (QrPayload::parse(text, m_types))
                return R::success(text);
        return R::failure(QStringLiteral("二维码不是可接受的发票信息"));
    }
    return R::failure(QStringLiteral("文件中没有二维码"));
}

QString InvoiceFile::failureNotice(const QString& path, const QString& failure)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString what = suffix == QLatin1String("xml") || suffix == QLatin1String("ofd")
                             ? QStringLiteral("未能从文件中读取发票信息：")
                             : QStringLiteral("未能从文件中读取发票二维码：");
    return what + QFileInfo(path).fileName() + QStringLiteral("，") + failure;
}
