#pragma once

#include <QString>

// Text that goes into a rich-text label: escaped, so it is never taken as markup.
namespace rich_text {

inline QString escaped(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

// "<a href='{}'>{}</a>" with both parts escaped.
inline QString link(const QString& href, const QString& text)
{
    return QStringLiteral("<a href='%1'>%2</a>").arg(escaped(href), escaped(text));
}

} // namespace rich_text
