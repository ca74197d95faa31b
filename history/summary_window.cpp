#include "history/summary_window.h"

#include "history/summary_model.h"
#include "ledger/compact_date.h"
#include "ledger/ledger_error.h"
#include "platform/paths.h"
#include "sheets/workbook_export.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>

#include <algorithm>

using namespace QtCharts;

namespace {

constexpr int kChartMargins = 120; // the value axis and the chart's margins

const Ledger::Grouping kGroupings[] = {
    Ledger::Grouping::Claimant,   Ledger::Grouping::Month,    Ledger::Grouping::Type,
    Ledger::Grouping::Department, Ledger::Grouping::Category, Ledger::Grouping::DepartmentCategory};

} // namespace

SummaryWindow::SummaryWindow(Ledger ledger, UiSeams seams, QWidget* owner)
    : QDialog(owner), m_ledger(std::move(ledger)), m_seams(std::move(seams))
{
    init_ui();
}

SummaryWindow::~SummaryWindow() = default;

void SummaryWindow::init_ui()
{
    setWindowTitle(QStringLiteral("汇总"));
    resize(900, 520);

    auto* groupingLabel = new QLabel(QStringLiteral("汇总方式："), this);
    groupingLabel->setGeometry(20, 15, 70, 25);
    grouping = new QComboBox(this);
    grouping->setObjectName(QStringLiteral("grouping"));
    grouping->setGeometry(90, 15, 150, 25);
    grouping->setAccessibleName(QStringLiteral("汇总方式"));
    for (const Ledger::Grouping g : kGroupings)
        grouping->addItem(SummaryModel::groupCaption(g));
    connect(grouping, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SummaryWindow::refresh);

    exportButton = new QPushButton(QStringLiteral("导出"), this);
    exportButton->setObjectName(QStringLiteral("export"));
    exportButton->setGeometry(260, 15, 80, 25);
    connect(exportButton, &QPushButton::clicked, this, &SummaryWindow::exportSummary);
    saveChartButton = new QPushButton(QStringLiteral("保存图表"), this);
    saveChartButton->setObjectName(QStringLiteral("saveChart"));
    saveChartButton->setGeometry(350, 15, 80, 25);
    connect(saveChartButton, &QPushButton::clicked, this, &SummaryWindow::saveChart);

    model = new SummaryModel(this);
    summaryTable = new QTableView(this);
    summaryTable->setObjectName(QStringLiteral("summaryTable"));
    summaryTable->setGeometry(20, 55, 390, 420);
    summaryTable->setModel(model);
    summaryTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    summaryTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    summaryTable->setTabKeyNavigation(false);
    summaryTable->horizontalHeader()->setStretchLastSection(true);
    summaryTable->verticalHeader()->hide();

    chart = new QChartView(new QChart(), this);
    chart->setObjectName(QStringLiteral("chart"));
    chart->setGeometry(420, 55, 460, 450);
    chart->setRenderHint(QPainter::Antialiasing);
    chart->chart()->legend()->hide();

    labelUnreadable = new QLabel(this);
    labelUnreadable->setObjectName(QStringLiteral("labelUnreadable"));
    labelUnreadable->setGeometry(20, 480, 390, 25);
}

QString SummaryWindow::unreadableText(qint64 rows, qint64 withTaxUnknown)
{
    QStringList said;
    if (rows != 0)
        said << QStringLiteral("%1 条金额无法计算").arg(rows);
    if (withTaxUnknown != 0)
        said << QStringLiteral("%1 条价税合计未知").arg(withTaxUnknown);
    return said.join(QStringLiteral("；"));
}

void SummaryWindow::showFor(const Ledger::SearchCriteria& criteria)
{
    m_criteria = criteria;
    refresh();
    show();
    raise();
    activateWindow();
    grouping->setFocus(); // the arrows change the grouping at once
}

void SummaryWindow::refresh()
{
    const Ledger::Grouping g = kGroupings[std::max(0, grouping->currentIndex())];
    std::vector<Ledger::SummaryRow> rows;
    try {
        rows = m_ledger.summarize(m_criteria, g);
    } catch (const LedgerError& e) {
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle), e.noticeText());
    }
    model->setRows(std::move(rows), g);
    summaryTable->resizeColumnsToContents();
    summaryTable->horizontalHeader()->setStretchLastSection(true);
    labelUnreadable->setText(unreadableText(model->unreadable(), model->withTaxUnknown()));
    drawChart();
}

void SummaryWindow::drawChart()
{
    std::vector<Ledger::SummaryRow> groups = model->groups();
    const Ledger::Grouping g = kGroupings[std::max(0, grouping->currentIndex())];
    if (g == Ledger::Grouping::Month) // months read left to right in time
        std::sort(groups.begin(), groups.end(),
                  [](const auto& a, const auto& b) { return a.group < b.group; });
    auto* set = new QBarSet(QStringLiteral("金额合计"));
    QStringList categories;
    double top = 0;
    for (const Ledger::SummaryRow& r : groups) {
        *set << r.amount;
        categories << (r.group.isEmpty() ? QStringLiteral("（空）") : r.group);
        top = std::max(top, r.amount);
    }
    auto* series = new QBarSeries();
    series->append(set);
    QChart* c = chart->chart();
    c->removeAllSeries();
    for (QAbstractAxis* axis : c->axes())
        c->removeAxis(axis);
    c->addSeries(series);
    c->setTitle(SummaryModel::groupCaption(g) + QStringLiteral("的金额合计（元）"));
    auto* x = new QBarCategoryAxis();
    x->append(categories);
    // A smaller font, turned when many share the width, so labels are not cut short.
    QFont small = x->labelsFont();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    x->setLabelsFont(small);
    x->setLabelsAngle(labelsAngle(categories, small, chart->width()));
    auto* y = new QValueAxis();
    y->setRange(0, top > 0 ? top * 1.1 : 1);
    // Whole yuan where the bars are tall enough; small amounts keep their fen.
    y->setLabelFormat(top >= 10 ? QStringLiteral("%.0f") : QStringLiteral("%.2f"));
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

int SummaryWindow::labelsAngle(const QStringList& labels, const QFont& font, int width)
{
    if (labels.isEmpty())
        return 0;
    const QFontMetrics metrics(font);
    int longest = 0;
    for (const QString& label : labels)
        longest = std::max(longest, metrics.horizontalAdvance(label));
    // The bars share the plot, which the value axis and the margins narrow.
    const int share = std::max(1, (width - kChartMargins) / static_cast<int>(labels.size()));
    if (longest <= share)
        return 0;
    return longest <= 2 * share ? -45 : -90;
}

QStringList SummaryWindow::chartCategories() const
{
    const auto axes = chart->chart()->axes(Qt::Horizontal);
    auto* x = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis*>(axes.first());
    return x ? x->categories() : QStringList();
}

QList<double> SummaryWindow::chartValues() const
{
    QList<double> values;
    const auto series = chart->chart()->series();
    if (series.isEmpty())
        return values;
    const auto* bars = qobject_cast<QBarSeries*>(series.first());
    if (!bars || bars->barSets().isEmpty())
        return values;
    const QBarSet* set = bars->barSets().first();
    for (int i = 0; i < set->count(); ++i)
        values << set->at(i);
    return values;
}

void SummaryWindow::exportSummary()
{
    workbook_export::run(this, m_seams, m_ledger, model->captions(), *model,
                         QStringLiteral("汇总已导出至："));
}

void SummaryWindow::saveChart()
{
    const auto path = m_seams.askSavePath(
        this,
        {QStringLiteral("保存图表"),
         paths::inWorkingFolder(compact_date::of(m_seams.today()) + QStringLiteral("汇总.png")),
         QStringLiteral("PNG 图片 (*.png)")});
    if (!path)
        return;
    const QString title = QStringLiteral("操作提示！");
    if (m_ledger.occupies(*path)) {
        m_seams.notice(title, QStringLiteral("图表保存失败：") + Ledger::overwriteRefusal(*path));
        return;
    }
    if (chart->grab().save(*path, "PNG"))
        m_seams.notice(title, QStringLiteral("图表已保存至：") + *path);
    else
        m_seams.notice(title, QStringLiteral("图表保存失败：无法写入 ") + *path);
}
