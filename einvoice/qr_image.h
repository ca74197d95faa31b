#pragma once

#include <QStringList>

class QImage;

// The QR codes in a picture: a rendered PDF page or an OFD's image resource.
namespace qr_image {

// What one file may cost in decoded pixels: a file's pages or images
// together, about one large page at 200 dpi several times over.
constexpr double kMaxPixels = 40e6;

// The texts of the QR codes in `image`, in the decoder's order.
QStringList decode(const QImage& image);

} // namespace qr_image
