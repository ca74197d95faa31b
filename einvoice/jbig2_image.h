#pragma once

#include <QByteArray>
#include <QImage>

#include <atomic>

// JBIG2 pictures, as OFD files made from the tax authority's template store
// their QR code: a whole JBIG2 file or an embedded stream, decoded with
// jbig2dec within a pixel budget.
namespace jbig2_image {

// The first page `bytes` hold, black on white, or a null image when they hold
// none, it would be larger than `pixelsLeft`, its text regions would cost
// more than a picture of a code does, or `stop` was raised (heard between
// segments).
QImage read(const QByteArray& bytes, double pixelsLeft, const std::atomic<bool>* stop = nullptr);

// Whether the segments `bytes` hold may be given to the decoder at all: the
// kinds a picture of a code is made of, pages and regions within
// `pixelsLeft`, symbol and instance counts within bounds. `read` asks this
// before decoding; what the symbols placed cost is weighed as they are made.
bool acceptable(const QByteArray& bytes, double pixelsLeft);

} // namespace jbig2_image
