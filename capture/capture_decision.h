#pragma once

#include "check/online_check.h"
#include "invoice/qr_payload.h"
#include "ledger/ledger.h"

#include <QString>

// Decides what becomes of one scanned payload, without any window and asking
// nothing: parse it, look the invoice up in the register and, for a new
// invoice in scan mode, fetch the check service's answer and report its
// findings. The scan and the batch use the same three steps; the windows
// render the result and ask the clerk about the findings.
class CaptureDecision
{
public:
    enum class Outcome
    {
        Rejected,       // not an invoice payload: dropped without a word
        NotOwn,         // the buyer is another company (a file's, or the service's answer)
        Abandoned,      // the clerk chose not to go on after a finding (the scan's windows)
        ReadyToClaim,   // a new invoice, ready for a claim
        AlreadyClaimed, // in the register already: the earlier claim is shown
        LedgerFailed,   // the register could not be read
        CheckNeeded,    // new, in scan mode: the check service is to be asked
    };

    // The earlier claim's fields as the form shows them (NULL as empty text).
    struct EarlierClaim
    {
        QString claimant, claimdate, chker, remark;
        Ledger::Booking booking{}; // as the claim stored it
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

    // The decision up to the check. `askCheckService` is true in scan mode,
    // where a new invoice is checked online: CheckNeeded then. `buyerTaxnum`
    // is the buyer an e-invoice file names (empty for a scan): another
    // company's number gives NotOwn without asking the service. `typeName`,
    // where given, is the name a file's invoice goes by in place of its type
    // code's (a blockchain invoice). It may run beside the UI thread.
    Result first(const QString& payload, bool askCheckService,
                 const QString& buyerTaxnum = QString(), const QString& typeName = QString()) const;
    // The check service's answer: it may run beside the UI thread.
    ::Result<std::string> fetch(const QrPayload& invoice) const;
    // What the answer says against the claim.
    std::vector<OnlineCheck::Finding> findings(const QrPayload& invoice,
                                               const ::Result<std::string>& answer) const;

private:
    Result lookUp(const QrPayload& invoice, bool askCheckService) const;
    bool isOtherBuyer(const QString& buyerTaxnum) const;
    static OnlineCheck::Invoice asked(const QrPayload& invoice);

    Ledger m_ledger;
    OnlineCheck m_check;
    QString m_taxnum;
    InvoiceTypes m_types;
};
