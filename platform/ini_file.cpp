#include "platform/ini_file.h"

#include <QFile>
#include <QStringList>
#include <QTextCodec>

std::optional<IniFile> IniFile::load(const QString& path, Encoding encoding)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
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
    const QStringList lines = body.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = &ini.m_sections[line.mid(1, line.size() - 2)];
            continue;
        }
        if (!current)
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        const int colon = line.indexOf(QLatin1Char(':'));
        int sep = eq;
        if (sep < 0 || (colon >= 0 && colon < sep))
            sep = colon;
        if (sep <= 0)
            continue;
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

QString IniFile::withValues(const QString& text, const QString& section,
                            const QList<QPair<QString, QString>>& values)
{
    const QString newline =
        text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = text.split(newline);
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
        const QString line = lines[i].trimmed();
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
                lines[i] = missing[k].first + QStringLiteral(" = ") + missing[k].second;
                missing.removeAt(k);
                break;
            }
        }
    }
    QStringList added;
    for (const auto& [key, value] : missing)
        added << key + QStringLiteral(" = ") + value;
    if (added.isEmpty())
        return lines.join(newline);
    if (headerAt >= 0) {
        for (int k = 0; k < added.size(); ++k)
            lines.insert(headerAt + 1 + k, added[k]);
        return lines.join(newline);
    }
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    lines << header << added << QString();
    return lines.join(newline);
}
