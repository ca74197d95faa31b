#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// An XML part of an e-invoice file, read into its elements: each with its
// path of local names from the root (namespaces ignored), its attributes
// and its own text. Bounded for outside files: a document type declaration
// (and so any entity declaration) is refused, as is nesting deeper than 64.
class XmlDocument
{
public:
    static constexpr int kMaxDepth = 64;

    struct Element
    {
        QString path;                                        // "EInvoice/Header/EIid"
        std::vector<std::pair<QString, QString>> attributes; // local name, value
        QString text;                                        // trimmed

        QString attribute(const QString& localName) const;
    };

    // The elements of `bytes`, or why it is not a readable XML document.
    static Result<XmlDocument> parse(const QByteArray& bytes);

    // The root element's local name.
    QString root() const;
    // The text of the first element whose path ends with `suffix`, whole
    // names only ("Buyer/Name" matches ".../Buyer/Name", not ".../XBuyer/Name").
    QString text(const QString& suffix) const;
    const std::vector<Element>& elements() const { return m_elements; }

private:
    std::vector<Element> m_elements; // in document order
};
