#pragma once

#include <QString>

#include <optional>

// An invoice as the data of an e-invoice file names it (the accounts' XML,
// an XBRL instance, an OFD's custom data), turned into the payload the invoice's own QR code
// would give, so that it takes the road of a scan.
struct InvoiceData
{
    QString typeCode;     // "31" special, "32" ordinary, ...
    QString code;         // empty for fully digital invoices
    QString number;       // 20 digits for fully digital invoices
    QString amount;       // as the QR code carries it: before tax where the invoice has a
                          // code, the total including tax for fully digital ones
    QString issueDate;    // yyyyMMdd
    QString checkCode;    // 校验码, where the data gives it (an XBRL instance)
    QString totalWithTax; // 价税合计, where the data gives or makes it; empty otherwise
    QString tax{};        // 税额, where the data gives or makes it (plain); empty otherwise
    QString trip;         // a travel ticket's: "G7512 杭州东→上海虹桥", empty otherwise
    QString buyerTaxnum, buyerName, sellerTaxnum, sellerName;
    // What the file's own picture of the invoice's QR code reads, where it
    // carries one (the older e-invoice XML's GraphCode): the payload itself.
    QString qrText;

    // qrText where there is one, else
    // "01,<type>,<code>,<number>,<amount>,<date>,<check code>," as the QR code reads.
    QString payload() const;

    // Sets code, number and issueDate from a file's texts. Returns why they
    // are not an invoice's (a code or number with a non-digit, no calendar
    // date) as the user is told, or an empty text when they are.
    QString setIdentity(const QString& codeText, const QString& numberText,
                        const QString& dateText);

    // Sets amount and totalWithTax from the figures a file gives, any of them
    // missing: the amount before tax, the tax (not plain, e.g. "***", when
    // exempt) and the total with tax. A missing figure is made from the other
    // two; with no plain tax, before and with tax are the same. The amount is
    // the one the QR code carries (before tax where `code` is set). False
    // when it cannot be made.
    bool setAmounts(const QString& beforeTax, const QString& taxText, const QString& withTax);

    // The invoice number a payload carries (its fourth field), as it is.
    static QString numberOf(const QString& payload);
    // The type code a QR code writes for an invoice of this kind: special or
    // ordinary, with a code (the older electronic invoices: 08, 10) or
    // without (fully digital: 31, 32).
    static QString typeOf(bool special, bool hasCode);
    // Whether `text` is one or more ASCII digits, as a code or number is.
    static bool isDigits(const QString& text);

    // A plain decimal amount with at most two places ("17699.12"), trimmed;
    // nullopt for anything else.
    static std::optional<QString> plainAmount(const QString& text);
    // A plain amount written with two places ("100" gives "100.00"); nullopt
    // for anything else.
    static std::optional<QString> withCents(const QString& text);
    // Whole cents as a plain amount with two places (-1050 gives "-10.50").
    static QString centsText(qint64 cents);
    // The sum of two plain amounts, with two places ("17699.12" + "2300.88"
    // gives "20000.00"), exact; nullopt when either is not plain.
    static std::optional<QString> sum(const QString& first, const QString& second);
    // `total` less `part`, with two places, exact; nullopt when either is not plain.
    static std::optional<QString> difference(const QString& total, const QString& part);
    // The input VAT a passenger ticket of this fare holds (passenger_vat),
    // with two places; nullopt when the fare is not plain.
    static std::optional<QString> passengerTax(const QString& fare);
    // yyyyMMdd from "2024-12-05", "2024-12-05 10:11:12", "20241205" or
    // "2024年12月05日"; nullopt when it is no calendar date.
    static std::optional<QString> compactDate(const QString& text);
};
