#include "capture/qr_payload.h"

#include <QVector>

std::optional<QString> QrPayload::FpType(const QString& typeCode)
{
    if (typeCode == QLatin1String("10"))
        return QStringLiteral("增值税电子普通发票");
    if (typeCode == QLatin1String("04"))
        return QStringLiteral("增值税普通发票");
    if (typeCode == QLatin1String("01"))
        return QStringLiteral("增值税专用发票");
    return std::nullopt;
}

std::optional<QrPayload> QrPayload::parse(const QString& payload)
{
    constexpr int kSeparators = 8;
    // Both separators lie in the Basic Multilingual Plane, so cutting at
    // UTF-16 positions yields the same fields as cutting at code points.
    QVector<int> at;
    at.reserve(kSeparators);
    for (int i = 0; i < payload.size() && at.size() < kSeparators; ++i) {
        const QChar c = payload.at(i);
        if (c == QLatin1Char(',') || c == QChar(0xFF0C))
            at.push_back(i);
    }
    if (at.size() < kSeparators)
        return std::nullopt;

    const auto field = [&](int k) { return payload.mid(at[k - 1] + 1, at[k] - at[k - 1] - 1); };
    const auto typeName = FpType(field(1));
    if (!typeName)
        return std::nullopt;
    return QrPayload{*typeName, field(2), field(3), field(4), field(5), field(6)};
}
