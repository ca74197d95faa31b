#pragma once

#include "invoice/invoice_types.h"
#include "ledger/ledger.h"

#include <QString>

#include <optional>
#include <vector>

// Decides what becomes of a claim when the form's 报销录入 is pressed, without
// any window: test the fields, look the invoice up again and store it. The
// capture asks this class with the form's texts; the form renders the answer.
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
        QString notice;    // the text the notice shows, for every outcome
        QString claimDate; // AlreadyClaimed: the earlier claim's date as shown
    };

    // `requireCategory`: a claim without an expense category is refused.
    ClaimSave(Ledger ledger, InvoiceTypes types = InvoiceTypes(), bool requireCategory = false);

    // `typed` holds the form's texts unchanged; `original`, the e-invoice
    // file the invoice was read from, is stored with it.
    Decision save(const Ledger::Claim& typed, const Ledger::OriginalFile* original = nullptr) const;

    // What storing a batch came to.
    struct BatchDecision
    {
        Outcome outcome = Outcome::Refused;
        QString notice;                  // for every outcome but Saved
        std::optional<size_t> duplicate; // AlreadyClaimed: the claim the register holds
        QString claimedOn, claimant;     // AlreadyClaimed: the earlier claim, as stored
        QString claimNo{};               // Saved: the claim number they share
    };
    // Stores every claim, or none, under a new claim number: the same tests
    // of the fields as save(), then one write; an invoice claimed meanwhile
    // stops it with the same notice as save() gives.
    // `mails`: the mails the claims came from, taken in the same write.
    BatchDecision saveAll(const std::vector<Ledger::NewClaim>& claims,
                          const std::vector<Ledger::MailTaken>& mails = {}) const;

    // A field typed by hand that does not look as the invoice prints it: the
    // user is asked whether to save it still.
    struct Doubt
    {
        enum class Field
        {
            Code,
            Number,
            Amount,
            IssueDate,
            ClaimDate
        };
        Field field;
        QString question; // "发票号码应为8位或20位数字，仍要保存吗？"
    };
    // The doubts about a manual entry, in the order of the form's fields;
    // none where save() would refuse the entry anyway. `today` (compact) is
    // the latest issue date taken without asking.
    std::vector<Doubt> doubts(const Ledger::Claim& claim, const QString& today) const;

    // The names of this user's last claim in the register (see
    // Ledger::lastNames); nullopt where there is none or it cannot be read.
    std::optional<Ledger::ClaimFields> lastNames() const;
    // The names the register knows (Ledger::knownNames); none where it cannot be read.
    QStringList knownNames() const;

    // `claim` with what it paid made whole where its figures allow: a coded
    // invoice's QR amount is before tax, a fully digital one's the total with
    // tax, and of the three (before tax, tax, with tax) two make the third.
    static Ledger::Claim withPaid(Ledger::Claim claim);
    // Why the claim's amounts paid cannot be stored (kPaidNotAmount,
    // kAmountsDisagree, kDigitalTotalDiffers), or an empty text.
    static QString paidRefusal(const Ledger::Claim& claim);

    static const QString kSavedNotice;
    static const QString kNothingToClaim;      // "没有可报销的发票"
    static const QString kClaimantMissing;     // "提示信息：请填写报销人！"
    static const QString kAmountsDisagree;     // before tax + tax is not the total with tax
    static const QString kPaidNotAmount;       // a typed 税额 or 价税合计 that is no amount
    static const QString kDigitalTotalDiffers; // a fully digital invoice's 价税合计 not its amount

private:
    // The refusal's notice text, or an empty text when the fields may be stored.
    QString refusal(const Ledger::Claim& claim) const;
    bool codeAndNumberComplete(const QString& code, const QString& number) const;
    bool claimFieldHoldsPayload(const Ledger::Claim& claim) const;
    static Decision alreadyClaimed(const std::vector<StoredValue>& dates);

    Ledger m_ledger;
    InvoiceTypes m_types;
    bool m_requireCategory = false;
};
