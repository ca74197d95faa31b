#pragma once

#include <QStringList>

#include <functional>

class QImage;

// The QR code of an invoice in a phone's photo of the paper, found the way a
// careful person would look for it where the plain decoding finds none: the
// decoder's other binarizer, then the places an invoice puts its code (the
// upper corners, the upper third), each evened out against its own light,
// enlarged and cut at several thresholds. Stops at the first text `wanted`
// takes; bounded by `pixels` of decoded image in all.
namespace photo_codes {

QStringList find(const QImage& photo, const std::function<bool(const QString&)>& wanted,
                 double pixels);

} // namespace photo_codes
