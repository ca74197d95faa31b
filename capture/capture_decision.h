#pragma once

#include "capture/online_check.h"
#include "capture/qr_payload.h"
#include "ledger/ledger.h"

#include <QString>

// Decides what becomes of one scanned payload, without any window: parse it,
// look the invoice up in the register and, for a new invoice in scan mode,
// ask the check service. The invoice form only renders the result.
class CaptureDecision
{
public:
    enum class Outcome
    {
        Rejected,       // not an invoice payload: dropped without a word
        NotOwn,         // the check service names another buyer
        Abandoned,      // the user chose not to go on after a check notice
        ReadyToClaim,   // a new invoice, ready for a claim
        AlreadyClaimed, // in the register already: the earlier claim is shown
        LedgerFailed,   // the register could not be read
        CheckNeeded,    // new, in scan mode: the check service is to be asked (first())
    };

    // The earlier claim's fields as the form shows them (NULL as empty text).
    struct EarlierClaim
    {
        QString claimant, claimdate, chker, remark;
    };

    struct Result
    {
        Outcome outcome = Outcome::Rejected;
        QrPayload invoice;  // every outcome but Rejected
        EarlierClaim claim; // AlreadyClaimed
        QString failure;    // LedgerFailed: the notice text; Rejected: why (QrPayload::refusal)
    };

    CaptureDecision(Ledger ledger, OnlineCheck check, QString taxnum,
                    InvoiceTypes types = InvoiceTypes());

    // `askCheckService` is true in scan mode, where a new invoice is checked
    // online. The whole decision in this thread: first(), and for a new
    // invoice in scan mode fetch() and afterCheck().
    // `buyerTaxnum` is the buyer an e-invoice file names (empty for a scan):
    // another company's number gives NotOwn, with the check's notice, where
    // the service would be asked, without asking it.
    Result decide(const QString& payload, bool askCheckService,
                  const QString& buyerTaxnum = QString()) const;

    // The decision up to the check: every outcome but Abandoned (NotOwn
    // only for a file's buyer); CheckNeeded where the service is to be asked.
    Result first(const QString& payload, bool askCheckService,
                 const QString& buyerTaxnum = QString()) const;
    // The same asking nothing: NotOwn for a file's other buyer comes without
    // its notice, so it may run beside the UI thread.
    Result firstQuietly(const QString& payload, bool askCheckService,
                        const QString& buyerTaxnum = QString()) const;
    // What the answer says against the claim, asking nothing.
    std::vector<OnlineCheck::Finding> findings(const QrPayload& invoice,
                                               const ::Result<std::string>& answer) const;
    // The check service's answer: asks no question, so it may run beside
    // the UI thread.
    ::Result<std::string> fetch(const QrPayload& invoice) const;
    // The outcome the answer gives, asking the user where it calls for it.
    Outcome afterCheck(const QrPayload& invoice, const ::Result<std::string>& answer) const;

private:
    Result lookUp(const QrPayload& invoice, bool askCheckService) const;
    bool isOtherBuyer(const QString& buyerTaxnum) const;
    static OnlineCheck::Invoice asked(const QrPayload& invoice);

    Ledger m_ledger;
    OnlineCheck m_check;
    QString m_taxnum;
    InvoiceTypes m_types;
};
