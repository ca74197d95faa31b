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
