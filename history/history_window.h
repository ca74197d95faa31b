#pragma once

#include "ledger/ledger.h"
#include "platform/ui_seams.h"

#include <QMainWindow>
#include <QStringList>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class ResultModel;
class TextTable;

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

public slots:
    // From the main window.
    void openHistory();
    void presssql();
    void pressclear();
    void exportText();

protected:
    // Enter in any criterion runs the search.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init_ui();
    void clearTextCriteria();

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
    QLabel* labelNoResult = nullptr;
    QTableView* tableWidget = nullptr;
    ResultModel* model = nullptr;

    Ledger m_ledger;
    UiSeams m_seams;
};
