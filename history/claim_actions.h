#pragma once

#include "booking/cost_lists.h"
#include "ledger/ledger.h"
#include "platform/ui_seams.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ActionRunner;
class QTemporaryDir;
class QWidget;

// What the history does with one claim it shows, and with the claims shown
// as vouchers: opens the kept original, revokes, corrects, shows the log.
// Each asks and tells through the seams; what it has to say in the window's
// status line it returns.
class ClaimActions
{
public:
    // An action's end: whether the register changed (the window searches
    // again), and the status line's text.
    struct Outcome
    {
        bool changed = false;
        QString status;
    };

    ClaimActions(QWidget* window, Ledger ledger, UiSeams seams, CostLists costs);
    ~ClaimActions();
    ClaimActions(const ClaimActions&) = delete;
    ClaimActions& operator=(const ClaimActions&) = delete;

    // 查看原件: the file kept with the claim, written to a temporary folder
    // under its own name and opened with the desktop's program.
    QString viewOriginal(const QString& code, const QString& number);
    // 撤销报销: asks for the reason (required), confirms with the invoice's
    // code and number, and revokes the claim.
    Outcome revoke(const QString& code, const QString& number);
    // A claim as the table shows it (ResultModel's columns).
    struct ShownClaim
    {
        QString code, number;
        QStringList row;
    };
    // 修改报销信息: asks for the claimant, checker and remark in turn, then
    // the department and category where the settings list any, each
    // prefilled from the first claim's row, and stores them. Several claims
    // (a claim number's invoices) are corrected at once, in one write: each
    // field changed is changed in all of them, the others stay each one's own.
    // One claim whose total the register does not know is asked it last.
    Outcome correct(const std::vector<ShownClaim>& claims);
    // 操作记录: the claim's log, in a notice.
    QString showLog(const QString& code, const QString& number);
    // 导出凭证: the claims `criteria` match as vouchers (VoucherExport), as a
    // 金蝶 KIS workbook (.xlsx) or 用友 U8 text (.txt), chosen in the save
    // dialog. Reading the claims and writing the file run on `runner`,
    // beside the UI thread; the doubtful claims' question and the save
    // dialog come between. `ended` runs once when it is over, however it ends.
    void exportVouchers(ActionRunner& runner, const Ledger::SearchCriteria& criteria,
                        const std::function<void()>& ended);
    static const QString kVouchersTitle; // "导出凭证"

    static const QString kNoOriginal; // "该发票没有保存原件"
    // A kept file's name as it may be written into a folder: its last part only.
    static QString safeFileName(const QString& name);
    // The name a kept file is opened under: its stored name's stem (at most
    // 200 bytes) with `extension`, the one its content has.
    static QString openedName(const QString& stored, const QString& extension);
    // The temporary folders originals are opened from begin so; they go with
    // the window, and those a crash left (untouched for 12 hours before
    // `now`) go when the next window is made.
    static const QString kOriginalsFolder; // "kovira-originals-"
    static void removeLeftOriginals(const QDateTime& now);

private:
    struct VoucherDraft;
    // For one claim whose total with tax (a coded invoice) or tax (a fully
    // digital one) the register does not know: asks for it (empty: still
    // unknown) and puts what it makes known into `correction`. False where
    // cancelled or refused (told why).
    bool askMissingPaid(const QString& title, Ledger::Correction& correction);
    // The question, the save dialog and the writing, once the claims are
    // read: false where it ends here (refused, not asked for a path, told why).
    bool writeVouchers(ActionRunner& runner, VoucherDraft& draft,
                       const std::function<void()>& ended);
    // Runs a revocation or correction: the notice on failure; `unchanged`
    // when no row changed, else `done`.
    Outcome apply(const std::function<int()>& change, const QString& unchanged,
                  const QString& done);
    void tell(const QString& text) const;

    QWidget* m_window;
    Ledger m_ledger;
    UiSeams m_seams;
    CostLists m_costs;
    std::unique_ptr<QTemporaryDir> m_originals; // opened originals, removed with the window
    int m_openedOriginals = 0;
};
