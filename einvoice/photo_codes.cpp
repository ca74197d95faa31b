#include "einvoice/photo_codes.h"

#include "einvoice/qr_image.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdint>

namespace photo_codes {

namespace {

// The region with its light evened out: each pixel against the brightness
// of the paper around it (the brightest in each small block, the blocks
// smoothly enlarged again), so a shadow across the code no longer reads as
// dark modules and a bright patch of print not as paper.
QImage evened(const QImage& gray)
{
    const int w = gray.width();
    const int h = gray.height();
    const int block = std::max(8, std::min(w, h) / 40);
    const int bw = (w + block - 1) / block;
    const int bh = (h + block - 1) / block;
    QImage brightest(bw, bh, QImage::Format_Grayscale8);
    for (int by = 0; by < bh; ++by) {
        uchar* out = brightest.scanLine(by);
        for (int bx = 0; bx < bw; ++bx) {
            int top = 0;
            for (int y = by * block; y < std::min(h, (by + 1) * block); ++y) {
                const uchar* p = gray.constScanLine(y);
                for (int x = bx * block; x < std::min(w, (bx + 1) * block); ++x)
                    top = std::max<int>(top, p[x]);
            }
            out[bx] = static_cast<uchar>(top);
        }
    }
    // A block wholly inside the code holds no paper: its neighbours' light.
    QImage spread = brightest;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            int top = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int y = std::clamp(by + dy, 0, bh - 1);
                    const int x = std::clamp(bx + dx, 0, bw - 1);
                    top = std::max<int>(top, brightest.constScanLine(y)[x]);
                }
            spread.scanLine(by)[bx] = static_cast<uchar>(top);
        }
    const QImage light = spread.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_Grayscale8);
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        const uchar* p = gray.constScanLine(y);
        const uchar* l = light.constScanLine(y);
        uchar* o = out.scanLine(y);
        for (int x = 0; x < w; ++x)
            o[x] = static_cast<uchar>(std::min(255, p[x] * 255 / std::max<int>(l[x], 1)));
    }
    return out;
}

// The evened region cut at `fraction` of the paper's brightness.
QImage thresholded(const QImage& gray, double fraction)
{
    const int cut = int(fraction * 255);
    QImage out(gray.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* p = gray.constScanLine(y);
        uchar* o = out.scanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            o[x] = p[x] < cut ? 0 : 255;
    }
    return out;
}

} // namespace

QStringList find(const QImage& photo, const std::function<bool(const QString&)>& wanted,
                 double pixels)
{
    const QImage gray = photo.convertToFormat(QImage::Format_Grayscale8);
    const auto taken = [&wanted](const QStringList& texts) {
        QStringList kept;
        for (const QString& t : texts)
            if (wanted(t))
                kept << t;
        return kept;
    };
    const auto spend = [&pixels](const QImage& image) {
        pixels -= double(image.width()) * image.height();
        return pixels >= 0;
    };
    if (gray.isNull() || !spend(gray))
        return {};
    // The whole photo with the histogram's binarizer, which a shadow fools less.
    if (QStringList found = taken(qr_image::decode(gray, qr_image::Binarizing::Histogram));
        !found.isEmpty())
        return found;
    // Where an invoice prints its code: the upper left corner (paper
    // invoices), the upper right, the upper third; each enlarged three times.
    const int w = gray.width();
    const int h = gray.height();
    const QRect regions[] = {QRect(0, 0, w * 2 / 5, h / 2),
                             QRect(w * 3 / 5, 0, w - w * 3 / 5, h / 2), QRect(0, 0, w, h / 3)};
    for (const QRect& region : regions) {
        const QImage part = gray.copy(region);
        if (part.width() < 16 || part.height() < 16)
            continue;
        const QImage larger = evened(part.scaled(part.width() * 3, part.height() * 3,
                                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                         .convertToFormat(QImage::Format_Grayscale8));
        if (!spend(larger))
            return {};
        if (QStringList found = taken(qr_image::decode(larger)); !found.isEmpty())
            return found;
        for (const double fraction : {0.55, 0.65, 0.75, 0.45}) {
            const QImage cut = thresholded(larger, fraction);
            if (!spend(cut))
                return {};
            if (QStringList found = taken(qr_image::decode(cut, qr_image::Binarizing::Given));
                !found.isEmpty())
                return found;
        }
    }
    return {};
}

} // namespace photo_codes
