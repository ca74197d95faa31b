#include "capture/invoice_file.h"

#include "capture/qr_payload.h"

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

double InvoiceFile::renderDpi(const QSizeF& pagePoints)
{
    const double inches = (pagePoints.width() / 72.0) * (pagePoints.height() / 72.0);
    if (inches <= 0 || inches * kDotsPerInch * kDotsPerInch <= kMaxPixels)
        return kDotsPerInch;
    return std::sqrt(kMaxPixels / inches);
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
    const QFileInfo file(path);
    if (!file.isFile())
        return Read::failure(QStringLiteral("文件不存在"));
    if (file.size() > kMaxBytes)
        return Read::failure(QStringLiteral("文件超过 20 MB"));
    const auto stopped = [&control] { return control.stop && control.stop->load(); };
    const std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(path));
    if (!doc)
        return Read::failure(QStringLiteral("文件已损坏或不是 PDF 文件"));
    if (doc->isLocked())
        return Read::failure(QStringLiteral("文件已加密"));

    const int pages = std::min(doc->numPages(), kMaxPages);
    for (int i = 0; i < pages; ++i) {
        if (stopped())
            return Read::failure(kCancelled);
        if (control.page)
            control.page(i);
        const std::unique_ptr<Poppler::Page> page(doc->page(i));
        if (!page)
            continue;
        const double dpi = renderDpi(page->pageSizeF());
        const QImage image = page->renderToImage(
            dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
            [](const QVariant& stop) {
                const auto* flag = static_cast<const std::atomic<bool>*>(stop.value<void*>());
                return flag && flag->load();
            },
            QVariant::fromValue(static_cast<void*>(const_cast<std::atomic<bool>*>(control.stop))));
        if (stopped())
            return Read::failure(kCancelled);
        const QStringList texts = decode(image);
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
