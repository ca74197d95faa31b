#include "invoice/invoice_types.h"

#include "platform/console.h"
#include "platform/ini_file.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace {

struct KnownType
{
    const char* code;
    const char* name;
    bool fullyDigital;
    bool always; // the original three, accepted without a setting
};

const KnownType kKnown[] = {
    {"10", "增值税电子普通发票", false, true},
    {"04", "增值税普通发票", false, true},
    {"01", "增值税专用发票", false, true},
    {"08", "增值税电子专用发票", false, false},
    // Some issuing platforms write 20 for the same electronic special invoice.
    {"20", "增值税电子专用发票", false, false},
    {"11", "增值税普通发票（卷式）", false, false},
    {"14", "增值税电子普通发票（通行费）", false, false},
    {"31", "电子发票（增值税专用发票）", true, false},
    {"32", "电子发票（普通发票）", true, false},
    // Travel tickets, fully digital invoices since the end of 2024.
    {"51", "电子发票（铁路电子客票）", true, false},
    {"61", "电子发票（航空运输电子客票行程单）", true, false},
};

const KnownType* known(const QString& code)
{
    for (const KnownType& t : kKnown)
        if (code == QLatin1String(t.code))
            return &t;
    return nullptr;
}

} // namespace

InvoiceTypes InvoiceTypes::all()
{
    InvoiceTypes types;
    for (const KnownType& t : kKnown)
        if (!t.always)
            types.m_extra.insert(QLatin1String(t.code));
    return types;
}

InvoiceTypes InvoiceTypes::fromSetting(const QString& setting, const QString& source)
{
    InvoiceTypes types;
    static const QRegularExpression separators(QStringLiteral("[,\\x{FF0C}]"));
    for (const QString& part : setting.split(separators)) {
        const QString code = part.trimmed();
        if (code.isEmpty())
            continue;
        const KnownType* t = known(code);
        if (!t) {
            console::line(QStringLiteral("Unknown invoice type in %1: %2").arg(source, code));
            continue;
        }
        if (!t->always)
            types.m_extra.insert(code);
    }
    return types;
}

InvoiceTypes InvoiceTypes::load(const QString& path)
{
    const auto ini = IniFile::load(path, IniFile::Encoding::Locale);
    const auto setting =
        ini ? ini->value(QStringLiteral("Claims"), QStringLiteral("types")) : std::nullopt;
    return setting ? fromSetting(*setting, path) : InvoiceTypes();
}

std::optional<QString> InvoiceTypes::name(const QString& code) const
{
    const KnownType* t = known(code);
    if (!t || !(t->always || m_extra.contains(code)))
        return std::nullopt;
    return QString::fromUtf8(t->name);
}

bool InvoiceTypes::isFullyDigital(const QString& code) const
{
    const KnownType* t = known(code);
    return t && t->fullyDigital && m_extra.contains(code);
}

bool InvoiceTypes::acceptsFullyDigital() const
{
    for (const KnownType& t : kKnown)
        if (t.fullyDigital && m_extra.contains(QLatin1String(t.code)))
            return true;
    return false;
}

QStringList InvoiceTypes::names() const
{
    QStringList found;
    for (const KnownType& t : kKnown) {
        const QString code = QLatin1String(t.code);
        const QString typeName = QString::fromUtf8(t.name);
        if ((t.always || m_extra.contains(code)) && !found.contains(typeName))
            found << typeName;
    }
    return found;
}

std::optional<QString> InvoiceTypes::nameForCode(const QString& invoiceCode) const
{
    if (invoiceCode.isEmpty()) {
        // The ordinary fully digital invoice first, then any other enabled.
        for (const char* code : {"32", "31", "51", "61"})
            if (isFullyDigital(QLatin1String(code)))
                return name(QLatin1String(code));
        return std::nullopt;
    }
    if (invoiceCode.size() == 10) {
        switch (invoiceCode.at(7).unicode()) {
        case '1':
        case '5':
            return name(QStringLiteral("01"));
        case '3':
        case '6':
            return name(QStringLiteral("04"));
        default:
            return std::nullopt;
        }
    }
    if (invoiceCode.size() == 12) {
        static const std::pair<const char*, const char*> kByEnding[] = {
            {"04", "04"}, {"05", "04"}, {"06", "11"}, {"07", "11"},
            {"11", "10"}, {"12", "14"}, {"13", "08"}};
        const QString ending = invoiceCode.right(2);
        for (const auto& [end, type] : kByEnding)
            if (ending == QLatin1String(end))
                return name(QLatin1String(type));
    }
    return std::nullopt;
}
