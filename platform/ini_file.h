#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// A small INI reader for the files under config/: [section] headers matched
// exactly, lines of `key = value` or `key: value`, keys matched without regard
// to case, values with surrounding blanks removed, lines beginning with # or ;
// are comments. Where a key repeats in a section, its first value counts.
class IniFile
{
public:
    enum class Encoding
    {
        Utf8,
        Locale
    };

    // A settings file is a few lines; a larger one is no settings file.
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    // Reads and parses the file; nullopt when it cannot be read, or is
    // larger than kMaxBytes (with a diagnostic line naming it).
    static std::optional<IniFile> load(const QString& path, Encoding encoding);
    static IniFile parse(const QString& text);

    std::optional<QString> value(const QString& section, const QString& key) const;
    // A choice switched on or off: "on", "true", "yes" or "1", in any case,
    // is on; any other value off; nullopt where the key is missing.
    std::optional<bool> choice(const QString& section, const QString& key) const;

    // `text` with `key = value` for each pair in `section`: the line the
    // reader would take is rewritten, a missing key goes under the section's
    // header, a missing section at the end. Every other line stays as it was.
    static QString withValues(const QString& text, const QString& section,
                              const QList<QPair<QString, QString>>& values);
    bool hasSection(const QString& section) const { return m_sections.contains(section); }
    // Every line of `section` in the file's order, its key as written; a line
    // without = or : is a key with an empty value (a list of names).
    QList<QPair<QString, QString>> entries(const QString& section) const
    {
        return m_entries.value(section);
    }

private:
    QHash<QString, QHash<QString, QString>> m_sections; // section -> folded key -> value
    QHash<QString, QList<QPair<QString, QString>>> m_entries;
};
