#include "history/history_window.h"
#include "history/summary_model.h"
#include "history/summary_window.h"
#include "ledger/ledger.h"
#include "support/test_support.h"
#include "support/widgets.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <freexl.h>

#include <memory>

namespace {

void add(const Ledger& ledger, const QString& number, const QString& amount,
         const QString& claimant, const QString& claimdate, const QString& withTax = QString())
{
    Ledger::Claim c{"033001", number,    amount, "20261101", "x",
                    claimant, claimdate, "李四", QString(),  QString()};
    c.withTax = withTax;
    QVERIFY(ledger.insertClaimOnce(c).empty());
}

// The text cells of the first sheet, row by row.
QStringList sheetTexts(const QString& path)
{
    const void* h = nullptr;
    QStringList texts;
    if (freexl_open(path.toUtf8().constData(), &h) != FREEXL_OK || !h)
        return texts;
    freexl_select_active_worksheet(h, 0);
    unsigned int rows = 0;
    unsigned short cols = 0;
    freexl_worksheet_dimensions(h, &rows, &cols);
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList cells;
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            freexl_get_cell_value(h, r, c, &v);
            cells << (v.type == FREEXL_CELL_SST_TEXT ? QString::fromUtf8(v.value.text_value)
                                                     : QString());
        }
        texts << cells.join(QLatin1Char('|'));
    }
    freexl_close(h);
    return texts;
}

} // namespace

// 汇总 in the history window: the ledger's groups for the window's criteria,
// the same numbers in the table and in the chart, exported and saved.
class TestSummaryWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void byClaimantFollowsTheCriteria();
    void monthsChartInDateOrder();
    void exportWritesCaptionsAndTotal();
    void chartSavedAsPng();
    void labelsReadWhole_data();
    void labelsReadWhole();

private:
    Ledger ledger() const { return Ledger(m_folder->file(QStringLiteral("DB/m.db"))); }
    SummaryWindow* openSummary()
    {
        QTest::mouseClick(testing_support::child<QPushButton>(m_window.get(), "summary"),
                          Qt::LeftButton);
        return const_cast<SummaryWindow*>(m_window->summaryWindow());
    }

    std::unique_ptr<testing_support::TempFolder> m_folder;
    std::unique_ptr<testing_support::ScriptedUi> m_ui;
    std::unique_ptr<InfoSqlWindow> m_window;
};

void TestSummaryWindow::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    m_ui = std::make_unique<testing_support::ScriptedUi>();
    const Ledger l = ledger();
    l.create();
    add(l, "1", "100.00", "张三", "20261105", "113.00");
    add(l, "2", "20.50", "张三", "20261002");
    add(l, "3", "300", "王五", "20260915", "339");
    add(l, "4", "abc", "王五", "20261106");
    add(l, "5", "7", "赵六", "20261107");
    m_window = std::make_unique<InfoSqlWindow>(ledger(), m_ui->seams());
    m_window->openHistory();
}

void TestSummaryWindow::cleanup()
{
    m_window.reset();
    m_ui.reset();
    m_folder.reset();
}

void TestSummaryWindow::byClaimantFollowsTheCriteria()
{
    SummaryWindow* summary = openSummary();
    QVERIFY(summary && summary->isVisible());
    const SummaryModel& table = summary->summary();
    QCOMPARE(table.captions(), (QStringList{"报销人", "张数", "金额合计", "价税合计", "状态异常"}));
    QCOMPARE(table.rows(), 4); // three claimants and the total
    const QStringList expected{"王五|2|300.00|339.00", "张三|2|120.50|113.00", "赵六|1|7.00|0.00",
                               "合计|5|427.50|452.00"};
    for (int r = 0; r < table.rows(); ++r)
        QCOMPARE(
            QStringList({table.text(r, 0), table.text(r, 1), table.text(r, 2), table.text(r, 3)})
                .join('|'),
            expected[r]);
    QCOMPARE(summary->chartCategories(), (QStringList{"王五", "张三", "赵六"}));
    QCOMPARE(summary->chartValues(), (QList<double>{300, 120.5, 7}));
    QCOMPARE(testing_support::child<QLabel>(summary, "labelUnreadable")->text(),
             QStringLiteral("1 条金额无法计算；3 条价税合计未知"));

    // The history window's criteria decide: one claimant only.
    testing_support::child<QLineEdit>(m_window.get(), "lineEditClaimant")->setText("张三");
    openSummary();
    QCOMPARE(table.rows(), 2);
    QCOMPARE(table.text(1, 2), QStringLiteral("120.50"));
    QCOMPARE(testing_support::child<QLabel>(summary, "labelUnreadable")->text(),
             QStringLiteral("1 条价税合计未知"));
    // With every total known, nothing to say.
    testing_support::child<QLineEdit>(m_window.get(), "lineEditClaimant")->setText("王五");
    testing_support::child<QLineEdit>(m_window.get(), "lineEditAmount")->setText("300");
    openSummary();
    QCOMPARE(table.text(0, 3), QStringLiteral("339.00"));
    QVERIFY(testing_support::child<QLabel>(summary, "labelUnreadable")->text().isEmpty());
}

void TestSummaryWindow::monthsChartInDateOrder()
{
    SummaryWindow* summary = openSummary();
    testing_support::child<QComboBox>(summary, "grouping")->setCurrentIndex(1);
    const SummaryModel& table = summary->summary();
    QCOMPARE(table.captions().first(), QStringLiteral("报销月份"));
    QCOMPARE(table.text(0, 0), QStringLiteral("2026-09")); // the largest amount first
    QCOMPARE(summary->chartCategories(), (QStringList{"2026-09", "2026-10", "2026-11"}));
    QCOMPARE(summary->chartValues(), (QList<double>{300, 20.5, 107}));
}

void TestSummaryWindow::exportWritesCaptionsAndTotal()
{
    SummaryWindow* summary = openSummary();
    const QString path = m_folder->file(QStringLiteral("summary.xls"));
    m_ui->dialogs.answer = path;
    QTest::mouseClick(testing_support::child<QPushButton>(summary, "export"), Qt::LeftButton);
    QCOMPARE(m_ui->notices.lastText(), QStringLiteral("汇总已导出至：") + path);
    QCOMPARE(sheetTexts(path), (QStringList{"报销人|张数|金额合计|价税合计|状态异常",
                                            "王五|2|300.00|339.00|0", "张三|2|120.50|113.00|0",
                                            "赵六|1|7.00|0.00|0", "合计|5|427.50|452.00|0"}));
}

void TestSummaryWindow::chartSavedAsPng()
{
    SummaryWindow* summary = openSummary();
    const QString path = m_folder->file(QStringLiteral("chart.png"));
    m_ui->dialogs.answer = path;
    QTest::mouseClick(testing_support::child<QPushButton>(summary, "saveChart"), Qt::LeftButton);
    QCOMPARE(m_ui->dialogs.requests.back().filter, QStringLiteral("PNG 图片 (*.png)"));
    QCOMPARE(m_ui->notices.lastText(), QStringLiteral("图表已保存至：") + path);
    const QImage saved(path);
    QVERIFY(!saved.isNull());
    QVERIFY(saved.width() >= 400);

    m_ui->dialogs.answer = m_folder->file(QStringLiteral("no/such/folder/chart.png"));
    QTest::mouseClick(testing_support::child<QPushButton>(summary, "saveChart"), Qt::LeftButton);
    QVERIFY(m_ui->notices.lastText().startsWith(QStringLiteral("图表保存失败：")));
}

void TestSummaryWindow::labelsReadWhole_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("angle");
    const QStringList types{"增值税电子普通发票", "其他发票（未记录类型）", "电子发票（普通发票）",
                            "电子发票（铁路电子客票）"};
    QTest::newRow("three names, wide") << QStringList{"王五", "张三", "赵六"} << 800 << 0;
    QTest::newRow("months") << QStringList{"2026-09", "2026-10", "2026-11"} << 800 << 0;
    QTest::newRow("type names share the width") << types << 500 << -45;
    QTest::newRow("type names, narrow") << types << 300 << -90;
    QTest::newRow("none") << QStringList() << 800 << 0;
}

// The group names are turned rather than cut to a character.
void TestSummaryWindow::labelsReadWhole()
{
    QFETCH(QStringList, labels);
    QFETCH(int, width);
    QFETCH(int, angle);
    QFont font;
    font.setPixelSize(12);
    QCOMPARE(SummaryWindow::labelsAngle(labels, font, width), angle);
}

QTEST_MAIN(TestSummaryWindow)
#include "test_summary_window.moc"
