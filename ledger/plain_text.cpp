#include "ledger/plain_text.h"

namespace {

bool isNonCharacter(char16_t c)
{
    return c == 0xFFFE || c == 0xFFFF;
}

// Calls `visit` with each code unit and whether it stands in a valid pair.
template <typename Visit> void eachUnit(const QString& text, const Visit& visit)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            visit(i, true);
            visit(++i, true);
        } else {
            visit(i, !c.isSurrogate());
        }
    }
}

} // namespace

QString plain_text::forXml(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    eachUnit(text, [&](int i, bool whole) {
        const char16_t c = text[i].unicode();
        const bool allowed =
            whole && !isNonCharacter(c) && (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r');
        if (allowed)
            kept += text[i];
    });
    return kept;
}

QString plain_text::oneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
            c == QChar(0))
            c = QLatin1Char(' ');
    return line;
}

bool plain_text::hasControlCharacter(const QString& text)
{
    bool found = false;
    eachUnit(text, [&](int i, bool whole) {
        const char16_t c = text[i].unicode();
        if (!whole || isNonCharacter(c) || c < 0x20 || (c >= 0x7F && c <= 0x9F))
            found = true;
    });
    return found;
}

QString plain_text::controlCharacterNotice(const QString& caption)
{
    return QStringLiteral("%1不能含有控制字符（换行、制表符等）").arg(caption);
}
