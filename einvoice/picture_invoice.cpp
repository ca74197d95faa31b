#include "einvoice/picture_invoice.h"

#include "einvoice/photo_codes.h"
#include "einvoice/qr_image.h"

#include <QImage>
#include <QStringList>

PictureInvoice::PictureInvoice(PayloadRule rule) : m_rule(std::move(rule)) {}

Result<QString> PictureInvoice::read(const QByteArray& bytes) const
{
    const QImage picture = qr_image::read(bytes, qr_image::kMaxPixels);
    if (picture.isNull())
        return Result<QString>::failure(QStringLiteral("文件不是可读的图片，或超过 %1 万像素")
                                            .arg(qr_image::kMaxPixels / 1e4, 0, 'f', 0));
    const QStringList texts = qr_image::decode(picture);
    for (const QString& text : texts)
        if (m_rule(text).accepted())
            return Result<QString>::success(text);
    // A phone's photo of the paper: looked for harder, within what is left
    // of the budget after the picture itself.
    const QStringList found = photo_codes::find(
        picture, [this](const QString& text) { return m_rule(text).accepted(); },
        qr_image::kMaxPixels - qr_image::pixels(picture.size()));
    if (!found.isEmpty())
        return Result<QString>::success(found.first());
    if (texts.isEmpty())
        return Result<QString>::failure(QStringLiteral("图片中没有二维码"));
    return Result<QString>::failure(QStringLiteral("二维码不是可接受的发票信息"));
}
