#include "platform/ini_file.h"

#include "platform/console.h"

#include <QFile>
#include <QStringList>
#include <QTextCodec>

std::optional<IniFile> IniFile::load(const QString& path, Encoding encoding)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read one byte past the bound, so that a file growing meanwhile is caught too.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes) {
        console::line(QStringLiteral("%1: larger than 1 MB, not read as settings").arg(path));
        return std::nullopt;
    }
    if (encoding == Encoding::Utf8)
        return parse(QString::fromUtf8(bytes));
    return parse(QTextCodec::codecForLocale()->toUnicode(bytes));
}

IniFile IniFile::parse(const QString& text)
{
    IniFile ini;
    QString body = text;
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);

    QHash<QString, QString>* current = nullptr;
    QList<QPair<QString, QString>>* listed = nullptr;
    const QStringList lines = body.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2);
            current = &ini.m_sections[name];
            listed = &ini.m_entries[name];
            continue;
        }
        if (!current)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        const int colon = line.indexOf(QLatin1Char(':'));
        int sep = eq;
        if (sep < 0 || (colon >= 0 && colon < sep))
            sep = colon;
        if (sep < 0) {
            listed->append({line, QString()});
            continue;
        }
        if (sep == 0)
            continue;
        listed->append({line.left(sep).trimmed(), line.mid(sep + 1).trimmed()});
        const QString key = line.left(sep).trimmed().toCaseFolded();
        if (!current->contains(key))
            current->insert(key, line.mid(sep + 1).trimmed());
    }
    return ini;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    const auto s = m_sections.constFind(section);
    if (s == m_sections.constEnd())
        return std::nullopt;
    const auto v = s->constFind(key.toCaseFolded());
    if (v == s->constEnd())
        return std::nullopt;
    return *v;
}

std::optional<bool> IniFile::choice(const QString& section, const QString& key) const
{
    const auto said = value(section, key);
    if (!said)
        return std::nullopt;
    const QString v = said->trimmed().toLower();
    return v == QLatin1String("on") || v == QLatin1String("true") || v == QLatin1String("yes") ||
           v == QLatin1String("1");
}

QString IniFile::withValues(const QString& text, const QString& section,
                            const QList<QPair<QString, QString>>& values)
{
    // Lines are cut as the reader cuts them, at each '\n', so that a file
    // with mixed line ends is seen the same way; each keeps its '\r', and
    // a new line gets one where the file has CRLF line ends.
    const QString cr = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r") : QString();
    QStringList lines = text.split(QLatin1Char('\n'));
    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    const auto keyOf = [](const QString& line) {
        const int eq = line.indexOf(QLatin1Char('='));
        const int colon = line.indexOf(QLatin1Char(':'));
        const int sep = eq < 0 || (colon >= 0 && colon < eq) ? colon : eq;
        return sep <= 0 ? QString() : line.left(sep).trimmed().toCaseFolded();
    };
    int headerAt = -1;
    QList<QPair<QString, QString>> missing = values;
    bool inside = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        if (i == 0 && text.startsWith(QChar(0xFEFF))) // skipped by the reader, as here
            line = lines[0].mid(1).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inside = line == header;
            if (inside && headerAt < 0)
                headerAt = i;
            continue;
        }
        if (!inside || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        const QString key = keyOf(line);
        for (int k = 0; k < missing.size(); ++k) {
            if (missing[k].first.toCaseFolded() == key) {
                const bool ownCr = lines[i].endsWith(QLatin1Char('\r'));
                lines[i] = missing[k].first + QStringLiteral(" = ") + missing[k].second +
                           (ownCr ? QStringLiteral("\r") : QString());
                missing.removeAt(k);
                break;
            }
        }
    }
    QStringList added;
    for (const auto& [key, value] : missing)
        added << key + QStringLiteral(" = ") + value + cr;
    if (added.isEmpty())
        return lines.join(QLatin1Char('\n'));
    if (headerAt >= 0) {
        for (int k = 0; k < added.size(); ++k)
            lines.insert(headerAt + 1 + k, added[k]);
        return lines.join(QLatin1Char('\n'));
    }
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    else if (!lines.isEmpty() && !lines.back().endsWith(QLatin1Char('\r')))
        lines.back() += cr; // the last line had no line end
    lines << header + cr << added << QString();
    return lines.join(QLatin1Char('\n'));
}
