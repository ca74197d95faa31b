#pragma once

#include "ledger/ledger.h"
#include "platform/ui_seams.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTemporaryDir;
class QTimer;
class ResultModel;
class TextTable;
template <typename T> class QFutureWatcher;

// Searches the register by code, number, claimant, checker and two date
// ranges, lists the claims and exports them to a workbook. Its widgets are
// its own and carry their member names as object names.
class InfoSqlWindow final : public QMainWindow
{
    Q_OBJECT

public:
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
    static const QString kNoOriginal;
    // A kept file's name as it may be written into a folder: its last part only.
    static QString safeFileName(const QString& name);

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

protected:
    // Enter in any criterion runs the search.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SearchRun;
    void init_ui();
    void clearTextCriteria();
    // Shows the rows the running search has read so far; the end once it ended.
    void takeRows();
    void searchEnded();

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
    QPushButton* sql = nullptr;
    QPushButton* clear = nullptr;
    QPushButton* exportButton = nullptr; // object name "export"
    QPushButton* stop = nullptr;
    QPushButton* viewOriginalButton = nullptr; // object name "viewOriginal"
    QLabel* labelNoResult = nullptr;
    QLabel* labelTotals = nullptr;
    QLabel* labelStatus = nullptr;
    QTableView* tableWidget = nullptr;
    ResultModel* model = nullptr;

    Ledger m_ledger;
    UiSeams m_seams;

    std::shared_ptr<SearchRun> m_run; // the running search; null when none runs
    bool m_firstRows = false;         // whether the running search has shown rows yet
    std::unique_ptr<QFutureWatcher<void>> m_searchDone;
    QTimer* m_takeRows = nullptr;
    std::unique_ptr<QTemporaryDir> m_originals; // opened originals, removed with the window
    int m_openedOriginals = 0;
};
