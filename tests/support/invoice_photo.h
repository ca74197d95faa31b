#pragma once

#include "support/invoice_pdf.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace testing_support {

// A phone's photo of a paper invoice, about 1 megapixel: the page with its
// code (under 3 pixels a module) in the top left corner and lines of print,
// taken at a slant and a little turned, lit unevenly (a shadow's edge
// through the code), softened by the lens and saved as a JPEG of low
// quality. The plain decoding of the whole photo finds no code in it.
inline QByteArray invoicePhoto(const QString& payload, int quality = 40)
{
    // The page, 1 px for about 0.2 mm: the code about 2 cm wide.
    QImage page(1300, 800, QImage::Format_RGB32);
    page.fill(QColor(246, 243, 232));
    {
        QPainter p(&page);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(0, 0, 1300, 800), QColor(246, 243, 232));
        paintQr(p, payload, QPointF(40, 30), 2.7);
        p.setPen(QColor(120, 60, 40));
        p.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 26));
        p.drawText(QPointF(420, 80), QStringLiteral("广东增值税专用发票"));
        p.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 12));
        p.setPen(QColor(40, 40, 60));
        for (int i = 0; i < 14; ++i)
            p.drawText(
                QPointF(60, 230 + 38 * i),
                QStringLiteral("购买方 名称：示例有限公司 纳税人识别号：4401%1 金额 ¥6405.98")
                    .arg(i, 8, 10, QLatin1Char('0')));
        p.setPen(QPen(QColor(150, 80, 60), 2));
        p.drawRect(QRectF(30, 200, 1240, 560));
    }
    // Taken at a slant: the far edge narrower, the page turned a little.
    QTransform slant;
    const QPolygonF from(QVector<QPointF>{{0, 0}, {1300, 0}, {1300, 800}, {0, 800}});
    const QPolygonF to(QVector<QPointF>{{70, 60}, {1190, 20}, {1230, 830}, {20, 770}});
    QTransform::quadToQuad(from, to, slant);
    QImage photo(1250, 860, QImage::Format_RGB32);
    photo.fill(QColor(70, 60, 50)); // the desk
    {
        QPainter p(&photo);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setTransform(slant);
        p.drawImage(0, 0, page);
    }
    // Uneven light: bright at the lower right, a shadow over the upper left.
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            // A shadow's soft edge running through the code, the rest of
            // the page brighter to the lower right.
            const double edge = 1 / (1 + std::exp(-(x + 0.6 * y - 200.0) / 14.0));
            const double light = std::clamp(
                0.22 + 0.5 * edge + 0.28 * (0.5 * x / photo.width() + 0.5 * y / photo.height()),
                0.15, 1.0);
            const QRgb c = line[x];
            line[x] = qRgb(int(qRed(c) * light), int(qGreen(c) * light), int(qBlue(c) * light));
        }
    }
    // The lens: softened, as a small phone camera gives it.
    const QImage soft = photo
                            .scaled(photo.width() * 4 / 5, photo.height() * 4 / 5,
                                    Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .scaled(photo.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    soft.save(&buffer, "JPEG", quality);
    return bytes;
}

} // namespace testing_support
