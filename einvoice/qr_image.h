#pragma once

#include <QByteArray>
#include <QStringList>

#include <atomic>

class QImage;
class QSize;

// The QR codes in a picture: a rendered PDF page or an OFD's image resource.
namespace qr_image {

// What one file may cost in decoded pixels: a file's pages or images
// together, about one large page at 200 dpi several times over.
constexpr double kMaxPixels = 40e6;

// How a picture is cut into dark and light before its codes are looked for.
enum class Binarizing
{
    Local,     // against the neighbourhood of each pixel (the decoder's default)
    Histogram, // at the valley of the picture's histogram, which a shadow fools less
    Given,     // the picture is black and white already
};

// The texts of the QR codes in `image`, in the decoder's order.
QStringList decode(const QImage& image, Binarizing how = Binarizing::Local);

// The picture `bytes` hold (PNG, JPEG, BMP, JBIG2, ...), unless they hold none or
// it is larger than `pixelsLeft`: the header's size is looked at first.
QImage read(const QByteArray& bytes, double pixelsLeft = kMaxPixels,
            const std::atomic<bool>* stop = nullptr);

// A picture's pixels, as the budget counts them.
double pixels(const QSize& size);

} // namespace qr_image
