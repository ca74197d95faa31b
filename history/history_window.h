#pragma once

#include "ledger/ledger.h"

#include <QMainWindow>
#include <QStringList>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class ResultModel;

// Searches the register by code, number, claimant, checker and two date
// ranges, lists the claims and exports them to a workbook.
class InfoSqlWindow : public QMainWindow
{
    Q_OBJECT

public:
    InfoSqlWindow();
    ~InfoSqlWindow() override;

    static const QStringList DataRowName;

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

public slots:
    // From the main window.
    void openHistory();
    void presssql();
    void pressclear();
    void exportText();

private:
    void init_ui();
    void clearTextCriteria();

    Ledger m_ledger;
};
