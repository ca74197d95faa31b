#include "einvoice/qr_image.h"

#include "einvoice/jbig2_image.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace qr_image {

QStringList decode(const QImage& image, Binarizing how)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setMaxNumberOfSymbols(8);
    hints.setBinarizer(how == Binarizing::Histogram ? ZXing::Binarizer::GlobalHistogram
                       : how == Binarizing::Given   ? ZXing::Binarizer::BoolCast
                                                    : ZXing::Binarizer::LocalAverage);
    QStringList texts;
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints))
        if (r.isValid())
            texts << QString::fromStdString(r.text());
    return texts;
}

double pixels(const QSize& size)
{
    return double(size.width()) * size.height();
}

QImage read(const QByteArray& bytes, double pixelsLeft, const std::atomic<bool>* stop)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid()) // no format Qt reads: perhaps JBIG2, which Qt has no plugin for
        return jbig2_image::read(bytes, pixelsLeft, stop);
    if (pixels(size) > pixelsLeft)
        return {};
    QImage picture = reader.read();
    if (pixels(picture.size()) > pixelsLeft) // the header said otherwise
        return {};
    return picture;
}

} // namespace qr_image
