#include "capture/invoice_file.h"

#include "capture/qr_payload.h"

#include <QFileInfo>
#include <QImage>

#include <poppler-qt5.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <memory>

InvoiceFile::InvoiceFile(InvoiceTypes types) : m_types(std::move(types)) {}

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
    if (!QFileInfo(path).isFile())
        return Read::failure(QStringLiteral("文件不存在"));
    const std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(path));
    if (!doc)
        return Read::failure(QStringLiteral("文件已损坏或不是 PDF 文件"));
    if (doc->isLocked())
        return Read::failure(QStringLiteral("文件已加密"));

    for (int i = 0; i < doc->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page(doc->page(i));
        if (!page)
            continue;
        const QStringList texts = decode(page->renderToImage(kDotsPerInch, kDotsPerInch));
        if (texts.isEmpty())
            continue; // no code on this page: try the next
        for (const QString& text : texts)
            if (QrPayload::parse(text, m_types))
                return Read::success(text);
        return Read::failure(QStringLiteral("二维码不是可接受的发票信息"));
    }
    return Read::failure(QStringLiteral("文件中没有二维码"));
}

QString InvoiceFile::failureNotice(const QString& path, const QString& failure)
{
    return QStringLiteral("未能从文件中读取发票二维码：") + QFileInfo(path).fileName() +
           QStringLiteral("，") + failure;
}
