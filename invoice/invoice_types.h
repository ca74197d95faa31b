#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The invoice types the program accepts: the three of the original table
// always, and further ones named in [Claims] types of config/user.ini. The
// fully digital e-invoices (31, 32) have no invoice code and a 20-character
// number, and their payload has only seven separators.
class InvoiceTypes
{
public:
    // Only the three original types.
    InvoiceTypes() = default;

    // The types `setting` names (codes separated by ASCII or full-width
    // commas, blanks around them ignored) besides the three. A code that is
    // not known is ignored with a diagnostic line naming `source`.
    static InvoiceTypes fromSetting(const QString& setting, const QString& source);
    // [Claims] types from the INI file at `path` (the system's code page).
    static InvoiceTypes load(const QString& path);
    // Every type the program knows, whatever a working folder accepts.
    static InvoiceTypes all();

    // The type name for an accepted type code, by exact text.
    std::optional<QString> name(const QString& code) const;
    // Whether `code` is an accepted fully digital type.
    bool isFullyDigital(const QString& code) const;
    // Whether any fully digital type is accepted.
    bool acceptsFullyDigital() const;

    // The names of the accepted types, each once, in the order of the table.
    QStringList names() const;
    // The accepted type an invoice code names: a 10-digit code's eighth digit
    // and a 12-digit code's last two tell the paper or electronic type; no
    // code is a fully digital invoice. Nullopt where the code does not say.
    std::optional<QString> nameForCode(const QString& invoiceCode) const;

    // The number of characters of a fully digital invoice number.
    static constexpr int kFullyDigitalNumberChars = 20;

private:
    QSet<QString> m_extra; // enabled codes beyond the three
};
