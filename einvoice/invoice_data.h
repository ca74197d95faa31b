#pragma once

#include <QString>

#include <optional>

// An invoice as the data of an e-invoice file names it (the accounts' XML,
// an OFD's custom data), turned into the payload the invoice's own QR code
// would give, so that it takes the road of a scan.
struct InvoiceData
{
    QString typeCode;  // "31" special, "32" ordinary, ...
    QString code;      // empty for fully digital invoices
    QString number;    // 20 digits for fully digital invoices
    QString amount;    // as the QR code carries it: before tax where the invoice has a
                       // code, the total including tax for fully digital ones
    QString issueDate; // yyyyMMdd
    QString buyerTaxnum, buyerName, sellerTaxnum, sellerName;
    // What the file's own picture of the invoice's QR code reads, where it
    // carries one (the older e-invoice XML's GraphCode): the payload itself.
    QString qrText;

    // qrText where there is one, else "01,<type>,<code>,<number>,<amount>,<date>,,"
    // as the QR code reads.
    QString payload() const;

    // A plain decimal amount with at most two places ("17699.12"), trimmed;
    // nullopt for anything else.
    static std::optional<QString> plainAmount(const QString& text);
    // The sum of two plain amounts, with two places ("17699.12" + "2300.88"
    // gives "20000.00"), exact; nullopt when either is not plain.
    static std::optional<QString> sum(const QString& first, const QString& second);
    // `total` less `part`, with two places, exact; nullopt when either is not plain.
    static std::optional<QString> difference(const QString& total, const QString& part);
    // yyyyMMdd from "2024-12-05", "2024-12-05 10:11:12", "20241205" or
    // "2024年12月05日"; nullopt when it is no calendar date.
    static std::optional<QString> compactDate(const QString& text);
};
