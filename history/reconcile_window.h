#pragma once

#include "history/reconcile_model.h"
#include "ledger/ledger.h"
#include "platform/ui_seams.h"

#include <QDialog>

#include <array>
#include <memory>
#include <vector>

class ActionRunner;
class BackgroundWork;
class QLabel;
class QPushButton;
class QTabBar;
class QTableView;

// 对账: the register's claims against the tax platform's list of the
// invoices issued to the company, as the register keeps it, for the
// invoices issued in the history's 开票日期 range. A tab per group (已收未报,
// 已报未收, 状态异常, 未入账) with its count, its rows and their sums; 导入清单
// keeps a list file (.xlsx, .csv or the bulk download's .zip) in the
// register; 导出 writes every finding, 导出未入账 the claimed invoices not yet
// booked, to take to the platform. Enter on a claimed row opens it in
// 发票查询 (openClaim); Ctrl+PgDn and Ctrl+PgUp turn the groups. Reading and importing run beside
// the UI thread. Its widgets are its own and carry their member names as object names.
class ReconcileWindow final : public QDialog
{
    Q_OBJECT

public:
    // `buyer`: the company's taxpayer number, where the settings name it (Reconciliation::of).
    ReconcileWindow(Ledger ledger, UiSeams seams, QString buyer, QWidget* owner = nullptr);
    ~ReconcileWindow() override;

    // Reconciles the invoices issued in the criteria's 开票日期 range and
    // shows the window.
    void showFor(const Ledger::SearchCriteria& criteria);
    // The findings of the last reconciliation, all groups.
    const std::vector<Reconciliation::Finding>& findings() const { return m_findings; }
    // The rows of the group shown, as the table shows them.
    const ReconcileModel& shown() const { return *model; }
    bool busy() const;
    // The tab titles ("已收未报 1"), the sums under the table and the line
    // naming the kept list.
    QStringList groupTitles() const;
    QString totalsText() const;
    QString listText() const;
    // "尚未导入发票清单", before any list is kept.
    static const QString kNoList;

signals:
    // A claimed invoice, to be found in 发票查询.
    void openClaim(const QString& code, const QString& number);

public slots:
    void refresh();
    // 导入清单: a list file chosen in the open dialog, kept in the register
    // (Ledger::importList); the notice names how many invoices it holds and
    // the claims it flagged; then the reconciliation runs again.
    void importList();
    void exportFindings();
    void exportNotBooked();
    // Shows the group of tab `index`.
    void showGroup(int index);

protected:
    // Enter on a row opens its claim in 发票查询.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init_ui();
    struct Read
    {
        std::vector<Reconciliation::Finding> findings;
        std::array<Reconciliation::Totals, 4> totals;
        std::vector<Ledger::ListImport> imports;
    };
    void shownFindings(Read read);
    void setBusy(bool busy);

    QLabel* labelPeriod = nullptr;
    QLabel* labelList = nullptr;
    QPushButton* importButton = nullptr;    // object name "importList"
    QPushButton* exportButton = nullptr;    // object name "export"
    QPushButton* notBookedButton = nullptr; // object name "exportNotBooked"
    QTabBar* groups = nullptr;
    QTableView* findingsTable = nullptr;
    QLabel* labelTotals = nullptr;
    QLabel* labelStatus = nullptr;
    ReconcileModel* model = nullptr;

    Ledger m_ledger;
    UiSeams m_seams;
    QString m_buyer;
    QString m_from, m_to; // the issue dates reconciled, yyyyMMdd
    std::vector<Reconciliation::Finding> m_findings;
    std::array<Reconciliation::Totals, 4> m_totals{};
    bool m_reading = false;
    std::unique_ptr<ActionRunner> m_actions; // 导入清单
    std::unique_ptr<BackgroundWork> m_work;  // the reconciliation; last: goes first
};
