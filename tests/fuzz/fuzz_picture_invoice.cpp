// A picture of a printed invoice (PNG, JPEG, any form Qt reads): read without
// harm and never past the pixels allowed, and its codes decoded.
#include "einvoice/qr_image.h"
#include "fuzz_support.h"

#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A small budget, so that a header claiming a large picture is refused.
    constexpr double kBudget = 4e6;
    const QImage picture = qr_image::read(fuzzing::bytes(data, size), kBudget);
    fuzzing::require(picture.isNull() || qr_image::pixels(picture.size()) <= kBudget,
                     "no picture is larger than allowed");
    for (const QString& text : qr_image::decode(picture))
        fuzzing::require(!text.isEmpty(), "a decoded code has a text");
    return 0;
}
