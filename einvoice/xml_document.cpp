#include "einvoice/xml_document.h"

#include <QStringList>
#include <QXmlStreamReader>

QString XmlDocument::Element::attribute(const QString& localName) const
{
    for (const auto& [name, value] : attributes)
        if (name == localName)
            return value;
    return QString();
}

Result<XmlDocument> XmlDocument::parse(const QByteArray& bytes)
{
    XmlDocument document;
    QXmlStreamReader reader(bytes);
    QStringList path;
    std::vector<size_t> open; // index in m_elements of each open element
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Entities could grow a small file into a huge one; invoices declare none.
            return Result<XmlDocument>::failure(QStringLiteral("XML 含有文档类型声明（DOCTYPE）"));
        case QXmlStreamReader::StartElement: {
            if (path.size() >= kMaxDepth)
                return Result<XmlDocument>::failure(
                    QStringLiteral("XML 嵌套超过 %1 层").arg(kMaxDepth));
            path << reader.name().toString();
            Element element;
            element.path = path.join(QLatin1Char('/'));
            for (const QXmlStreamAttribute& a : reader.attributes())
                element.attributes.emplace_back(a.name().toString(), a.value().toString());
            open.push_back(document.m_elements.size());
            document.m_elements.push_back(std::move(element));
            break;
        }
        case QXmlStreamReader::Characters:
            if (!open.empty())
                document.m_elements[open.back()].text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            document.m_elements[open.back()].text = document.m_elements[open.back()].text.trimmed();
            open.pop_back();
            path.removeLast();
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return Result<XmlDocument>::failure(QStringLiteral("XML 格式错误（第 %1 行）：%2")
                                                .arg(reader.lineNumber())
                                                .arg(reader.errorString()));
    if (document.m_elements.empty())
        return Result<XmlDocument>::failure(QStringLiteral("XML 中没有元素"));
    return Result<XmlDocument>::success(std::move(document));
}

QString XmlDocument::root() const
{
    return m_elements.empty() ? QString() : m_elements.front().path;
}

QString XmlDocument::text(const QString& suffix) const
{
    for (const Element& e : m_elements)
        if (e.path == suffix ||
            (e.path.endsWith(suffix) && e.path.at(e.path.size() - suffix.size() - 1) == '/'))
            return e.text;
    return QString();
}
