#pragma once

#include "ledger/ledger.h"
#include "reconcile/invoice_list.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

// The register's claims against the tax platform's list of the invoices
// issued to the company, for the invoices issued in a period: what was
// received and not claimed, claimed and not received, claimed while the
// list says it was voided, reversed or is at risk, and claimed but not yet
// booked (入账) on the platform.
class Reconciliation
{
public:
    enum class Group
    {
        ReceivedNotClaimed, // 已收未报
        ClaimedNotReceived, // 已报未收
        StatusDoubtful,     // 状态异常
        NotBooked,          // 未入账
    };
    static QString groupWord(Group group);

    struct Finding
    {
        Group group;
        QString code, number, issueDate;
        QString seller;                       // the list's seller, where it is listed
        QString amount;                       // the list's total with tax, else the claim's amount
        QString tax;                          // the list's tax, else the claim's where known
        QString status, risk, booking;        // as the list says them
        QString claimant, claimDate, claimNo; // the claim, where there is one
    };

    // The findings for the invoices issued from `from` to `to` (yyyyMMdd,
    // inclusive; empty: no bound), group by group, each in the list's or the
    // register's order. An invoice the list marks 已作废 or 已红冲 that was
    // never claimed is owed nothing and is not named. Where `buyer` (the
    // company's taxpayer number) is given, a listed invoice whose 购方识别号
    // names another buyer was not received by the company: its claim is
    // 已报未收, and unclaimed it is not named. Throws LedgerError.
    static std::vector<Finding> of(const InvoiceList& list, const Ledger& ledger,
                                   const QString& from = QString(), const QString& to = QString(),
                                   const QString& buyer = QString());
    // The same against the list the register keeps (Ledger::listed).
    static std::vector<Finding> ofKept(const Ledger& ledger, const QString& from = QString(),
                                       const QString& to = QString(),
                                       const QString& buyer = QString());
    // The same for the listed invoices `list` hands its visitor, in any order
    // (those outside the period included).
    using ListSource = std::function<void(const std::function<void(const ListedInvoice&)>&)>;
    static std::vector<Finding> of(const ListSource& list, const Ledger& ledger,
                                   const QString& from, const QString& to,
                                   const QString& buyer = QString());

    // A group's findings counted and their amounts and taxes added up, in
    // cents; the findings with no plain amount counted apart.
    struct Totals
    {
        qint64 count = 0, amountCents = 0, taxCents = 0, unknown = 0;
    };
    static std::array<Totals, 4> totals(const std::vector<Finding>& findings);
    // "已收未报 1 张，价税合计 113.00 元" (and "，N 张金额未知" where some are).
    static QString totalsText(Group group, const Totals& totals);

    // Whether a list's 入账状态 says it is booked (已入账, with or without the tax).
    static bool booked(const QString& booking);
};
