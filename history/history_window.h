#pragma once

#include "booking/cost_lists.h"
#include "check/online_check.h"
#include "history/claim_actions.h"
#include "history/result_model.h"
#include "ledger/ledger.h"
#include "platform/background_work.h"
#include "platform/long_action.h"
#include "platform/ui_seams.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QLabel;
class ActionRunner;
class QPushButton;
class QTableView;
class CriteriaPanel;
class ReconcileWindow;
class SummaryWindow;
class TextTable;

// Searches the register by code, number, claimant, checker, two date
// ranges, amount, remark, type, claim number and check state, lists the claims (or the revoked
// ones) and exports them to a workbook; shows a claim's kept file and its log, and, where
// corrections are enabled, revokes and corrects claims. Its widgets are its own and carry their
// member names as object names.
class InfoSqlWindow final : public QMainWindow
{
    Q_OBJECT

public:
    // What 重新核验 asks: the check service and the company's taxpayer number
    // (which 对账 also takes, to know the company's invoices in the list).
    struct RecheckService
    {
        OnlineCheck check;
        QString taxnum;
    };
    // What the window offers besides the search.
    struct Options
    {
        bool corrections = false;                // shows 撤销报销 and 修改报销信息
        QString company{};                       // heads the printed sheet
        std::optional<RecheckService> recheck{}; // where given, enables 重新核验
        CostLists costs{}; // the departments and categories searched by, the vouchers' accounts
    };
    InfoSqlWindow(Ledger ledger, UiSeams seams, Options options);
    InfoSqlWindow(Ledger ledger, UiSeams seams);
    ~InfoSqlWindow() override;

    static const QStringList DataRowName;

    // The rows of the last search, as the table shows them and the export writes them.
    const TextTable& results() const;
    // Whether a search is running: it reads beside the UI thread, and its
    // rows appear as they are read.
    bool searching() const;
    // "共 N 条，金额合计 X 元", the totals under the table.
    static QString totalsText(int rows, double amount);
    // The status text beside the totals.
    QString statusText() const;
    // The summary window, once 汇总 was pressed; null before.
    const SummaryWindow* summaryWindow() const { return m_summary.get(); }
    // The reconciliation window, once 对账 was pressed; null before.
    ReconcileWindow* reconcileWindow() const { return m_reconcile.get(); }
    static const QString kSelectFirst;
    static const QString kOneAtATime; // 撤销报销 with several rows selected
    // The sheet Ctrl+P prints: the company, the criteria of the rows shown,
    // the rows, the totals and the signature lines, as HTML.
    QString printedSheet() const;

public slots:
    // From the main window.
    void openHistory();
    void presssql();
    void pressclear();
    void exportText();
    // 停止: ends the running search; the rows read so far stay.
    void stopSearch();
    // 查看原件 (and Enter on a row): the file kept with the selected row's
    // claim, written to a temporary folder under its own name and opened
    // with the desktop's program; the status text says when there is none.
    void viewOriginal();
    // 撤销报销: asks for the reason (required), confirms with the invoice's
    // code and number, revokes the selected row's claim and searches again.
    void revokeSelected();
    // 修改报销信息: asks for the claimant, checker and remark in turn (each
    // prefilled), stores them and searches again.
    void correctSelected();
    // 操作记录: the selected row's log, in a notice.
    void showLog();
    // 汇总: the summary of the claims the criteria match, in its own window.
    void showSummary();
    // F6: the focus in the table, on its first row where none is selected.
    void focusTable();
    // Ctrl+P: the rows shown as a claim sheet (printedSheet()), in Qt's
    // print preview (a printer or a PDF file).
    void printResults();
    // 重新核验: asks the check service again about the claims the criteria
    // match (with 仅未核验, the unchecked claims whatever their claim date),
    // three at a time beside the UI thread, with progress and 停止; then a
    // notice lists the claims whose state changed, and the search runs again.
    void recheck();
    // 归档导出: the claims the criteria match with their originals as one
    // package (ArchivePackage), written beside the UI thread with progress
    // and 取消; the notice names the file and how many claims it holds.
    void exportArchive();
    // 归档校验: checks a package chosen in the open dialog (ArchivePackage::
    // verify) beside the UI thread; the notice says it holds, or lists what
    // does not.
    void verifyArchive();
    // 导出凭证: the claims shown as vouchers (VoucherExport), as a 金蝶 KIS
    // workbook (.xlsx) or 用友 U8 text (.txt), chosen in the save dialog.
    void exportVouchers();
    // 对账: the claims of the criteria's 开票日期 range against the tax
    // platform's list the register keeps, in its own window.
    void showReconciliation();
    // The claim of this invoice, found: what Enter on a reconciled row asks.
    void showClaim(const QString& code, const QString& number);

public:
    // The rows printed at most; a larger result is printed in part and says so.
    static constexpr int kMaxPrintedRows = 5000;

protected:
    // Enter on a row opens its original.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The table and the rows under it grow with the window.
    void resizeEvent(QResizeEvent* event) override;

private:
    void init_ui();
    // The criteria shown; nullopt (and the status text says why) where the
    // amount criterion reads as none.
    std::optional<Ledger::SearchCriteria> criteria();
    // A block of rows the running search has read.
    void showRows(ResultModel::Builder&& block);
    // Runs a long action with `button` disabled until it ends, then `ended`.
    void startAction(QPushButton* button, LongAction action,
                     const std::function<void(const QStringList&)>& ended = {});
    // The end of a search: `failure` is the notice's text when it failed.
    void searchEnded(const QString& failure, bool stopped);
    // The selected row's code and number; the status text asks for a row when none is.
    std::optional<std::pair<QString, QString>> selectedInvoice();
    // The same, where it may be revoked or corrected: not while a search runs,
    // nor a revoked claim.
    std::optional<std::pair<QString, QString>> changeableInvoice();
    // What a claim's action ended with: a new search where it changed the
    // register, and its status text.
    void ended(const ClaimActions::Outcome& outcome);

    CriteriaPanel* m_criteria = nullptr; // object name "criteria"
    QPushButton* sql = nullptr;
    QPushButton* clear = nullptr;
    QPushButton* exportButton = nullptr; // object name "export"
    QPushButton* stop = nullptr;
    QPushButton* viewOriginalButton = nullptr; // object name "viewOriginal"
    QPushButton* revokeButton = nullptr;       // object name "revoke"
    QPushButton* correctButton = nullptr;      // object name "correct"
    QPushButton* logButton = nullptr;          // object name "log"
    QPushButton* recheckButton = nullptr;      // object name "recheck"
    QPushButton* archiveButton = nullptr;      // object name "archive"
    QPushButton* verifyButton = nullptr;       // object name "verifyArchive"
    QPushButton* voucherButton = nullptr;      // object name "vouchers"
    QPushButton* reconcileButton = nullptr;    // object name "reconcile"
    QCheckBox* showRevoked = nullptr;
    QPushButton* summaryButton = nullptr; // object name "summary"
    QLabel* labelNoResult = nullptr;
    QLabel* labelTotals = nullptr;
    QLabel* labelStatus = nullptr;
    QTableView* tableWidget = nullptr;
    ResultModel* model = nullptr;

    Ledger m_ledger;
    UiSeams m_seams;
    bool m_corrections = false;
    QString m_company;
    CostLists m_costs;
    Ledger::SearchCriteria m_shownCriteria; // of the rows shown
    bool m_showingRevoked = false;          // what the shown rows are

    bool m_searching = false; // a search runs
    bool m_firstRows = false; // whether the running search has shown rows yet
    std::unique_ptr<BackgroundWork> m_search;
    std::optional<RecheckService> m_recheckService;
    std::unique_ptr<ActionRunner> m_actions;      // 重新核验, 归档导出, 归档校验
    std::unique_ptr<ClaimActions> m_claims;       // on the selected claim, and the vouchers
    std::unique_ptr<SummaryWindow> m_summary;     // made when first asked for
    std::unique_ptr<ReconcileWindow> m_reconcile; // made when first asked for
};
