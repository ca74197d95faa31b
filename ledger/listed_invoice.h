#pragma once

#include <QString>

// One invoice of the tax platform's list of the invoices issued to the
// company, as the register keeps it (FpListed) and the list's readers give it.
struct ListedInvoice
{
    QString code;      // empty for a fully digital invoice
    QString number;    // 数电发票号码 where the list gives one, else 发票号码
    QString issueDate; // yyyyMMdd
    QString sellerTaxnum, sellerName, buyerTaxnum;
    QString amount, tax, total; // with two places; empty where the list gives none
    QString status;             // 发票状态: 正常, 已作废, 已红冲, 部分红冲
    QString risk;               // 发票风险等级: 正常, 异常凭证, 疑点发票
    QString booking;            // 入账状态, where the list has the column
    QString importedAt{};       // when the list that says this was imported (as stored)

    // The invoice's key as the register's: code and number.
    QString key() const;
    // Whether the list says it stands as issued: 正常 (or no word) in both
    // its status and its risk level.
    bool sound() const;
    // The re-check state a claim of it takes from its status: Ledger's 作废
    // for 已作废, 红冲 for 已红冲 and 部分红冲; empty for any other.
    QString claimState() const;
};
