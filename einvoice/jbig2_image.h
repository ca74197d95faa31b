#pragma once

#include <QByteArray>
#include <QImage>

// JBIG2 pictures, as OFD files made from the tax authority's template store
// their QR code: a whole JBIG2 file or an embedded stream, decoded with
// jbig2dec within a pixel budget.
namespace jbig2_image {

// The first page `bytes` hold, black on white, or a null image when they hold
// none or it would be larger than `pixelsLeft`.
QImage read(const QByteArray& bytes, double pixelsLeft);

} // namespace jbig2_image
