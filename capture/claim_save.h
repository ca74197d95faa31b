#pragma once

#include "capture/invoice_types.h"
#include "ledger/ledger.h"

#include <QString>

// Decides what becomes of a claim when the form's 报销录入 is pressed, without
// any window: test the fields, look the invoice up again and store it. The
// invoice form collects its texts, asks this class and renders the answer.
class ClaimSave
{
public:
    enum class Outcome
    {
        Refused,        // a field is not as it must be: nothing stored
        AlreadyClaimed, // the register holds the invoice: nothing stored
        Saved,          // stored
        LedgerFailed,   // the register could not be read or written
    };

    struct Decision
    {
        Outcome outcome = Outcome::Refused;
        QString notice;          // the text the notice shows, for every outcome
        QString claimDate;       // AlreadyClaimed: the earlier claim's date as shown
        bool backToScan = false; // Saved in scan mode: the form gives way to the scan window
    };

    ClaimSave(Ledger ledger, InvoiceTypes types = InvoiceTypes());

    // `claim` holds the form's texts unchanged; `scanMode` is the form's mode;
    // `original`, the e-invoice file the invoice was read from, is stored with it.
    Decision save(const Ledger::Claim& claim, bool scanMode,
                  const Ledger::OriginalFile* original = nullptr) const;

    static const QString kSavedNotice;

private:
    // The refusal's notice text, or an empty text when the fields may be stored.
    QString refusal(const Ledger::Claim& claim) const;
    bool codeAndNumberComplete(const QString& code, const QString& number) const;
    bool claimFieldHoldsPayload(const Ledger::Claim& claim) const;
    Decision alreadyClaimed(const std::vector<StoredValue>& dates) const;

    Ledger m_ledger;
    InvoiceTypes m_types;
};
