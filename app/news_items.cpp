#include "app/news_items.h"

#include "app/rich_text.h"

#include <QUrl>
#include <QVector>

namespace news_items {
namespace {

QString firstChars(const QString& text, int count)
{
    const QVector<uint> points = text.toUcs4();
    if (points.size() <= count)
        return text;
    return QString::fromUcs4(points.constData(), count);
}

} // namespace

QString label(const QString& title, const QString& link)
{
    const QString shown = firstChars(title, kTitleChars);
    // Only the scheme decides: an ordinary link with a blank or a bar stays a link.
    const QString scheme = QUrl(link, QUrl::TolerantMode).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return rich_text::escaped(shown);
    return rich_text::link(link, shown);
}

std::optional<QStringList> labels(const nlohmann::json& reply)
{
    if (!reply.is_array())
        return std::nullopt;
    QStringList out;
    for (const auto& item : reply) {
        if (!item.is_array() || item.size() < 2 || !item[0].is_string() || !item[1].is_string())
            return std::nullopt;
        if (out.size() < kShown)
            out << label(QString::fromStdString(item[0].get<std::string>()),
                         QString::fromStdString(item[1].get<std::string>()));
    }
    return out;
}

} // namespace news_items
