#pragma once

#include "ledger/ledger.h"
#include "platform/ui_seams.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class SummaryModel;
namespace QtCharts {
class QChartView;
}

// The month-end summary of the history window's criteria: the claims grouped
// by claimant, claim month or invoice type (counted and added up by the
// ledger), as a table with a total row and as a bar chart of the amounts,
// months in date order. Exports the table and saves the chart as PNG. Its
// widgets are its own and carry their member names as object names.
class SummaryWindow final : public QDialog
{
    Q_OBJECT

public:
    SummaryWindow(Ledger ledger, UiSeams seams, QWidget* owner = nullptr);
    ~SummaryWindow() override;

    // Summarizes the claims these criteria match and shows the window.
    void showFor(const Ledger::SearchCriteria& criteria);
    const SummaryModel& summary() const { return *model; }
    // The chart's categories and values, in the order drawn.
    QStringList chartCategories() const;
    QList<double> chartValues() const;
    // "N 条金额无法计算" and "M 条价税合计未知" as there are such claims, or
    // empty when every amount reads and every total is known.
    static QString unreadableText(qint64 rows, qint64 withTaxUnknown);
    // The angle the chart's group names are drawn at, so each is read whole
    // below its bar in a chart `width` wide: level where they fit, turned
    // where they would be cut (-45°), upright where even that is too narrow.
    static int labelsAngle(const QStringList& labels, const QFont& font, int width);

public slots:
    void refresh();
    void exportSummary();
    void saveChart();

private:
    void init_ui();
    void drawChart();

    QComboBox* grouping = nullptr;
    QTableView* summaryTable = nullptr;
    QtCharts::QChartView* chart = nullptr;
    QLabel* labelUnreadable = nullptr;
    QPushButton* exportButton = nullptr;    // object name "export"
    QPushButton* saveChartButton = nullptr; // object name "saveChart"
    SummaryModel* model = nullptr;

    Ledger m_ledger;
    UiSeams m_seams;
    Ledger::SearchCriteria m_criteria;
};
