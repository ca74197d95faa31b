#include "sheets/xlsx_reader.h"

#include "einvoice/zip_archive.h"

#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <optional>

namespace xlsx_reader {

namespace {

// A part's bytes, unless it is missing or unpacks past `limit`.
std::optional<QByteArray> part(zip_t* archive, const QString& name, qint64 limit)
{
    return zip_archive::entry(
        archive, zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_NOCASE), limit);
}

// Reads `xml` element by element, refusing nesting past the bound.
class Reader
{
public:
    Reader(const QByteArray& xml, int maxDepth) : m_xml(xml), m_maxDepth(maxDepth) {}
    // The next start or end of an element; false at the end or on an error.
    bool next()
    {
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (++m_depth > m_maxDepth) {
                    m_tooDeep = true;
                    return false;
                }
                return true;
            }
            if (token == QXmlStreamReader::EndElement) {
                --m_depth;
                return true;
            }
            if (token == QXmlStreamReader::DTD) // entities are no workbook's
                return false;
        }
        return false;
    }
    bool starts(const char* name) const
    {
        return m_xml.isStartElement() && m_xml.name() == QLatin1String(name);
    }
    bool ends(const char* name) const
    {
        return m_xml.isEndElement() && m_xml.name() == QLatin1String(name);
    }
    QString attribute(const char* name) const
    {
        return m_xml.attributes().value(QLatin1String(name)).toString();
    }
    // The element's attributes, read once for several.
    QXmlStreamAttributes attributes() const { return m_xml.attributes(); }
    // The text of the element just started, to its end.
    QString text()
    {
        QString t = m_xml.readElementText(QXmlStreamReader::IncludeChildElements);
        --m_depth;
        return t;
    }
    QString failure() const
    {
        if (m_tooDeep)
            return QStringLiteral("XML 嵌套过深");
        if (m_xml.hasError())
            return QStringLiteral("XML 格式错误（第 %1 行）").arg(m_xml.lineNumber());
        return QString();
    }

private:
    QXmlStreamReader m_xml;
    int m_maxDepth;
    int m_depth = 0;
    bool m_tooDeep = false;
};

// The shared strings, each its runs' texts joined.
Result<QStringList> sharedStrings(const QByteArray& xml, const Limits& limits)
{
    QStringList strings;
    Reader r(xml, limits.maxDepth);
    QString current;
    bool inString = false;
    while (r.next()) {
        if (r.starts("si")) {
            inString = true;
            current.clear();
        } else if (inString && r.starts("t")) {
            current += r.text();
        } else if (inString && r.starts("rPh")) {
            r.text(); // a phonetic reading is no part of the text
        } else if (r.ends("si")) {
            inString = false;
            strings << current;
            if (strings.size() > limits.maxRows * 4)
                return Result<QStringList>::failure(QStringLiteral("共享字符串过多"));
        }
    }
    if (const QString failed = r.failure(); !failed.isEmpty())
        return Result<QStringList>::failure(failed);
    return Result<QStringList>::success(std::move(strings));
}

Result<std::vector<QStringList>> sheetRows(const QByteArray& xml, const QStringList& shared,
                                           const Limits& limits)
{
    using R = Result<std::vector<QStringList>>;
    std::vector<QStringList> rows;
    Reader r(xml, limits.maxDepth);
    QStringList row;
    int rowNumber = 0;
    int column = 0;
    enum class CellType
    {
        Shared,
        Boolean,
        Other
    } type = CellType::Other;
    QString value;
    bool inCell = false;
    while (r.next()) {
        if (r.starts("row")) {
            row.clear();
            bool numbered = false;
            const int n = r.attribute("r").toInt(&numbered);
            rowNumber = numbered && n > rowNumber ? n : rowNumber + 1;
            if (rowNumber > limits.maxRows)
                return R::failure(QStringLiteral("工作表超过 %1 行").arg(limits.maxRows));
        } else if (r.starts("c")) {
            inCell = true;
            const QXmlStreamAttributes attributes = r.attributes();
            const int at = columnOf(attributes.value(QLatin1String("r")));
            column = at >= 0 ? at : row.size();
            if (column >= limits.maxColumns)
                return R::failure(QStringLiteral("工作表超过 %1 列").arg(limits.maxColumns));
            const QStringRef t = attributes.value(QLatin1String("t"));
            type = t == QLatin1String("s")   ? CellType::Shared
                   : t == QLatin1String("b") ? CellType::Boolean
                                             : CellType::Other;
            value.clear();
        } else if (inCell && (r.starts("v") || r.starts("is"))) {
            value = r.text();
        } else if (r.ends("c")) {
            inCell = false;
            if (type == CellType::Shared) {
                bool ok = false;
                const int index = value.toInt(&ok);
                value = ok && index >= 0 && index < shared.size() ? shared[index] : QString();
            } else if (type == CellType::Boolean) {
                value =
                    value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            }
            while (row.size() <= column)
                row << QString();
            row[column] = value;
        } else if (r.ends("row")) {
            while (int(rows.size()) < rowNumber - 1)
                rows.emplace_back();
            rows.push_back(row);
        }
    }
    if (const QString failed = r.failure(); !failed.isEmpty())
        return R::failure(failed);
    return R::success(std::move(rows));
}

} // namespace

int columnOf(const QString& reference)
{
    return columnOf(QStringView(reference));
}

int columnOf(QStringView reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            break;
        column = column * 26 + (c.unicode() - 'A' + 1);
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

Result<std::vector<Sheet>> read(const QByteArray& bytes, const Limits& limits)
{
    using R = Result<std::vector<Sheet>>;
    const zip_archive::Archive archive = zip_archive::open(bytes);
    if (!archive)
        return R::failure(QStringLiteral("不是 xlsx 工作簿"));
    const auto workbook =
        part(archive.get(), QStringLiteral("xl/workbook.xml"), limits.maxPartBytes);
    const auto rels =
        part(archive.get(), QStringLiteral("xl/_rels/workbook.xml.rels"), limits.maxPartBytes);
    if (!workbook || !rels)
        return R::failure(QStringLiteral("不是 xlsx 工作簿"));
    // Each sheet's part, by its relationship.
    QHash<QString, QString> targets;
    for (Reader r(*rels, limits.maxDepth); r.next();)
        if (r.starts("Relationship"))
            targets.insert(r.attribute("Id"), r.attribute("Target"));
    std::vector<std::pair<QString, QString>> named; // name, part
    Reader w(*workbook, limits.maxDepth);
    while (w.next())
        if (w.starts("sheet")) {
            // The relationship id, namespaced as r:id.
            QString target = targets.value(w.attribute("r:id"));
            if (target.startsWith(QLatin1Char('/')))
                target = target.mid(1);
            else
                target.prepend(QStringLiteral("xl/"));
            named.emplace_back(w.attribute("name"), target);
        }
    if (const QString failed = w.failure(); !failed.isEmpty())
        return R::failure(failed);
    QStringList shared;
    if (const auto strings =
            part(archive.get(), QStringLiteral("xl/sharedStrings.xml"), limits.maxPartBytes)) {
        auto read = sharedStrings(*strings, limits);
        if (!read)
            return R::failure(read.error());
        shared = std::move(read.value());
    }
    std::vector<Sheet> sheets;
    for (const auto& [name, target] : named) {
        const auto xml = part(archive.get(), target, limits.maxPartBytes);
        if (!xml)
            return R::failure(QStringLiteral("工作表“%1”缺失或过大").arg(name));
        auto rows = sheetRows(*xml, shared, limits);
        if (!rows)
            return R::failure(QStringLiteral("工作表“%1”：%2").arg(name, rows.error()));
        sheets.push_back({name, std::move(rows.value())});
    }
    if (sheets.empty())
        return R::failure(QStringLiteral("工作簿中没有工作表"));
    return R::success(std::move(sheets));
}

} // namespace xlsx_reader
