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
        QString failure;    // LedgerFailed: the notice text
    };

    CaptureDecision(Ledger ledger, OnlineCheck check, QString taxnum,
                    InvoiceTypes types = InvoiceTypes());

    // `askCheckService` is true in scan mode, where a new invoice is checked online.
    Result decide(const QString& payload, bool askCheckService) const;

private:
    Result lookUp(const QrPayload& invoice, bool askCheckService) const;
    Outcome checkOnline(const QrPayload& invoice) const;

    Ledger m_ledger;
    OnlineCheck m_check;
    QString m_taxnum;
    InvoiceTypes m_types;
};
