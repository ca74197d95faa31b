#pragma once

#include "booking/cost_lists.h"
#include "check/online_check.h"
#include "history/result_model.h"
#include "ledger/ledger.h"
#include "platform/background_work.h"
#include "platform/ui_seams.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QTableView;
class QTemporaryDir;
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
    // What 重新核验 asks: the check service and the company's taxpayer number.
    struct RecheckService
    {
        OnlineCheck check;
        QString taxnum;
    };
    // `corrections` shows 撤销报销 and 修改报销信息; `company` heads the printed
    // sheet; `recheck`, where given, enables 重新核验; `costs` are the
    // departments and categories searched by and the vouchers' accounts.
    InfoSqlWindow(Ledger ledger, UiSeams seams, bool corrections = false,
                  QString company = QString(), std::optional<RecheckService> recheck = std::nullopt,
                  CostLists costs = CostLists());
    ~InfoSqlWindow() override;

    static const QStringList DataRowName;
    // The claim-date presets.
    enum class Period
    {
        ThisMonth,
        LastMonth,
        ThisYear,
        All // both date ranges as wide as they go: every stored claim, even a mistyped date
    };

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
    static const QString kNoOriginal;
    static const QString kSelectFirst;
    // A kept file's name as it may be written into a folder: its last part only.
    static QString safeFileName(const QString& name);
    // The temporary folders originals are opened from begin so; they go with
    // the window, and those a crash left (untouched for 12 hours) go when the
    // next window is made.
    static const QString kOriginalsFolder; // "kovira-originals-"
    static void removeLeftOriginals(const QDateTime& now);
    // The name a kept file is opened under: its stored name's stem (at most
    // 200 bytes) with `extension`, the one its content has.
    static QString openedName(const QString& stored, const QString& extension);
    // The sheet Ctrl+P prints: the company, the criteria of the rows shown,
    // the rows, the totals and the signature lines, as HTML.
    QString printedSheet() const;
    // The criteria as the printed sheet names them.
    static QString criteriaText(const Ledger::SearchCriteria& criteria);

public slots:
    // From the main window.
    void openHistory();
    void presssql();
    void pressclear();
    // 本月, 上月, 今年 under the claim dates: that range of claim dates (up to
    // today), then the search.
    void claimPeriod(Period period);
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

public:
    // The rows printed at most; a larger result is printed in part and says so.
    static constexpr int kMaxPrintedRows = 5000;

protected:
    // Enter in any criterion runs the search.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The table and the rows under it grow with the window.
    void resizeEvent(QResizeEvent* event) override;

private:
    void init_ui();
    // The criteria shown; nullopt (and the status text says why) where the
    // amount criterion reads as none.
    std::optional<Ledger::SearchCriteria> criteria();
    void clearTextCriteria();
    // A block of rows the running search has read.
    void showRows(ResultModel::Builder&& block);
    void recheckEnded(const QStringList& lines);
    void archiveEnded(const QString& path, const Result<int>& done);
    // The end of a search: `failure` is the notice's text when it failed.
    void searchEnded(const QString& failure, bool stopped);
    // The selected row's code and number; the status text asks for a row when none is.
    std::optional<std::pair<QString, QString>> selectedInvoice();
    // The same, where it may be revoked or corrected: not while a search runs,
    // nor a revoked claim.
    std::optional<std::pair<QString, QString>> changeableInvoice();
    // Runs a revocation or correction: the notice on failure; the status text
    // `unchanged` when no row changed, else a new search and `done`.
    void applyChange(const std::function<int()>& change, const QString& unchanged,
                     const QString& done);

    QLabel* labelFpcode = nullptr;
    QLineEdit* lineEditFpcode = nullptr;
    QLabel* labelFpnum = nullptr;
    QLineEdit* lineEditFpnum = nullptr;
    QLabel* labelFpDateFrom = nullptr;
    QDateEdit* dateEditFpDateFrom = nullptr;
    QLabel* labelFpDateTo = nullptr;
    QDateEdit* dateEditFpDateTo = nullptr;
    QLabel* labelClainDateFrom = nullptr;
    QDateEdit* dateEditClainDateFrom = nullptr;
    QLabel* labelClainDateTo = nullptr;
    QDateEdit* dateEditClainDateTo = nullptr;
    QLabel* labelClaimant = nullptr;
    QLineEdit* lineEditClaimant = nullptr;
    QLabel* labelchkr = nullptr;
    QLineEdit* lineEditchkr = nullptr;
    QLabel* labelAmount = nullptr;
    QLineEdit* lineEditAmount = nullptr;
    QLabel* labelRemark = nullptr;
    QLineEdit* lineEditRemark = nullptr;
    QLabel* labelFpType = nullptr;
    QLineEdit* lineEditFpType = nullptr;
    QLabel* labelClaimNo = nullptr;
    QLineEdit* lineEditClaimNo = nullptr;
    QCheckBox* uncheckedOnly = nullptr;
    QCheckBox* flaggedOnly = nullptr; // 仅状态异常: the last re-check found them not 正常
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
    QComboBox* comboDepartment = nullptr;
    QComboBox* comboCategory = nullptr;
    QCheckBox* showRevoked = nullptr;
    QPushButton* summaryButton = nullptr; // object name "summary"
    QPushButton* thisMonth = nullptr;
    QPushButton* lastMonth = nullptr;
    QPushButton* thisYear = nullptr;
    QPushButton* allClaims = nullptr;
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
    std::unique_ptr<BackgroundWork> m_recheck;
    std::unique_ptr<QProgressDialog> m_recheckProgress;
    std::unique_ptr<BackgroundWork> m_archive;
    std::unique_ptr<QProgressDialog> m_archiveProgress;
    std::unique_ptr<BackgroundWork> m_verify;
    std::unique_ptr<SummaryWindow> m_summary;   // made when first asked for
    std::unique_ptr<QTemporaryDir> m_originals; // opened originals, removed with the window
    int m_openedOriginals = 0;
};
