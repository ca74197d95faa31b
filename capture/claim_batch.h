#pragma once

#include "invoice/qr_payload.h"
#include "ledger/ledger.h"

#include <QString>

#include <optional>
#include <vector>

// An employee's stack of invoices claimed in one go: one line for each file
// or scan, its status decided by the rules of a single claim, the totals,
// and the claims of the lines that may be claimed. No window: the batch
// window renders it, and the checks are made beside the UI thread
// (BatchCheck) and settled here.
class ClaimBatch
{
public:
    enum class Status
    {
        Checking,  // its check has not ended yet
        Claimable, // new, and ours as far as the check tells
        Claimed,   // in the register already
        NotOwn,    // the check service's or the file's buyer is another company
        Unreadable,
        Stored,   // claimed with this batch
        Repeated, // as shown only: the invoice of a line above
    };

    // What checking a line came to, made beside the UI thread.
    struct Checked
    {
        Status status = Status::Unreadable;
        std::optional<QrPayload> invoice; // every status but Unreadable
        QString reason;                   // Unreadable: why; Claimable: what the check remarks
        QString claimedOn, claimant;      // Claimed: the earlier claim
        std::optional<Ledger::OriginalFile> original;
        QString readFrom;        // a file's: where the invoice was read (二维码, 文件数据)
        QString totalWithTax;    // a file's 价税合计, where it gives it
        QString trip;            // a travel ticket's, where its file gives it
        QString unchecked;       // Claimable: why the check service did not judge it
        QStringList doubts{};    // Claimable: what the check doubts, as claiming through it logs it
        QString checkedAmount{}; // Claimable: the amount the service names, where it differs
        QString tax{};           // a file's 税额, where it gives it
        int page = 0;            // a file holding several invoices: this one's page
        QString link{};          // a blockchain invoice's verification link
    };

    // The mail a line's file came from: the mailbox's folder, its
    // UIDVALIDITY and the mail's UID.
    struct MailRef
    {
        QString mailbox;
        quint32 uidValidity = 0, uid = 0;
    };

    struct Line
    {
        int id = 0;
        QString source; // the file's name; empty for a scan
        std::optional<MailRef> mail{};
        Checked checked{Status::Checking, std::nullopt, QString(), QString(), QString(),
                        std::nullopt,     QString(),    QString(), QString(), QString()};
    };

    struct Totals
    {
        int lines = 0;
        int counted = 0;     // claimable lines, or once stored the stored ones
        QString amount;      // their amounts added up, two places
        QString withTax;     // their totals with tax, where every one is known; else empty
        bool stored = false; // the batch was claimed
    };

    // The status texts.
    static const QString kChecking;  // "核验中…"
    static const QString kClaimable; // "可报销"
    static const QString kRepeated;  // "本批次重复"
    static const QString kNotOwn;    // "非本单位"
    static const QString kStored;    // "本批次已报销"
    static const QString kUnchecked; // "（未核验）", after 可报销

    // A new line, checking until settled; returns its id. A scan's invoice
    // is known at once, so that a repeated one shows as such meanwhile.
    int add(const QString& source, const std::optional<QrPayload>& invoice = std::nullopt,
            const std::optional<MailRef>& mail = std::nullopt);
    // The check of line `id` ended; ignored when the line was removed.
    void settle(int id, Checked checked);
    // The same for a file that held several invoices: line `id` takes the
    // first, a line after it each further one, each source naming its page
    // ("票.pdf（第 2 页）").
    void settle(int id, std::vector<Checked> checked);
    void remove(int row);
    void clear();

    int size() const { return int(m_lines.size()); }
    const Line& line(int row) const { return m_lines.at(size_t(row)); }
    // The status as shown: a line holding the invoice of a line above it is
    // Repeated, whatever its own check said, unless stored.
    Status status(int row) const;
    bool repeated(int row) const;
    QString statusText(int row) const;
    // Whether any line is still being checked.
    bool checking() const;

    struct Subtotal
    {
        QString typeName;
        int count = 0;
        QString amount; // two places
    };

    Totals totals() const;
    // The counted lines (as totals() counts them) by type, in the order the
    // types first appear.
    std::vector<Subtotal> subtotals() const;
    // "共 N 张，可报销 M 张，二维码金额合计 X 元" (已报销 once stored), then
    // "，价税合计 Y 元" where every counted line knows its total and it
    // differs, and "，报销单号 …" once stored under one.
    QString totalsText() const;

    // The claims of the claimable lines with the batch's own fields and
    // claim date, in line order (a ticket's trip is its remark where the
    // batch has none); `rows` gets the row of each.
    std::vector<Ledger::NewClaim> claims(const Ledger::ClaimFields& fields,
                                         const QString& claimDate, std::vector<int>* rows) const;
    // How many claimable lines carry a remark of the check service.
    int remarked() const;
    // How many claimable lines the check service did not judge (未核验).
    int unchecked() const;
    // The claims were stored, under `claimNo`: their lines say so.
    void markStored(const std::vector<int>& rows, const QString& claimNo = QString());
    // The mails the lines came from, each once, in line order: those with a
    // line among `rows`, and the others.
    struct Mails
    {
        std::vector<MailRef> with, without;
    };
    Mails mails(const std::vector<int>& rows) const;
    // The claim number the batch was stored under; empty before.
    const QString& claimNo() const { return m_claimNo; }
    // Line `row` was claimed elsewhere meanwhile, on `date` (as stored) by `claimant`.
    void markClaimed(int row, const QString& date, const QString& claimant);

private:
    int indexOf(int id) const;

    std::vector<Line> m_lines;
    int m_nextId = 1;
    QString m_claimNo;
};
