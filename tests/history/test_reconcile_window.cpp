#include "history/history_window.h"
#include "history/reconcile_window.h"
#include "ledger/ledger.h"
#include "support/invoice_list_files.h"
#include "support/openpyxl_reader.h"
#include "support/test_support.h"
#include "support/widgets.h"

#include <QDateEdit>
#include <QTabBar>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

using testing_support::ListRow;
using testing_support::number;
using testing_support::text;

// The list a spreadsheet program saved: a claimed invoice as it stands, one
// never claimed, a claimed one its seller reversed, and the totals row; the
// register also holds a claim of another buyer's invoice.
std::vector<ListRow> listRows()
{
    const auto row = [](const QString& code, const QString& num, const QString& total,
                        const QString& status, const QString& booking) {
        return ListRow{text(code),         text(num),     text("示例销售有限公司"),
                       text("2026-11-03"), number(total), text(status),
                       text("正常"),       text(booking)};
    };
    return {{text("发票代码"), text("发票号码"), text("销方名称"), text("开票日期"),
             text("价税合计"), text("发票状态"), text("发票风险等级"), text("入账状态")},
            row("033001900211", "10000001", "113", "正常", "已入账（扣税）"),
            row("033001900211", "10000002", "226.5", "正常", "未入账"),
            row("033001900211", "10000003", "339", "已红冲", "未入账"),
            {text("合计"), text(""), text(""), text(""), number("678.5")}};
}

} // namespace

// 对账 from 发票查询: a list file imported into the register, the findings
// by group with their counts and sums, Enter on a claimed one found in the
// history, and the findings exported.
class TestReconcileWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void importedListByGroup();
    void notAListLeavesTheRegister();
    void findingsAndNotBookedExported();

private:
    Ledger ledger() const { return Ledger(m_folder->file(QStringLiteral("DB/m.db"))); }
    ReconcileWindow* openReconciliation();
    // Imports the list and waits for the reconciliation after it.
    void importList(ReconcileWindow* window, const QString& path);

    std::unique_ptr<testing_support::TempFolder> m_folder;
    std::unique_ptr<testing_support::ScriptedUi> m_ui;
    std::unique_ptr<InfoSqlWindow> m_window;
};

void TestReconcileWindow::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    m_ui = std::make_unique<testing_support::ScriptedUi>();
    const Ledger l = ledger();
    l.create();
    for (const char* number : {"10000001", "10000003", "10000009"}) {
        Ledger::Claim c{"033001900211",
                        QLatin1String(number),
                        "100.00",
                        "20261103",
                        "x",
                        "张三",
                        "20261110",
                        "李四",
                        QString(),
                        QString()};
        c.claimNo = QStringLiteral("20261110-001");
        QVERIFY(l.insertClaimOnce(c).empty());
    }
    m_window = std::make_unique<InfoSqlWindow>(ledger(), m_ui->seams());
    m_window->openHistory();
}

void TestReconcileWindow::cleanup()
{
    m_window.reset();
    m_ui.reset();
    m_folder.reset();
}

ReconcileWindow* TestReconcileWindow::openReconciliation()
{
    QTest::mouseClick(testing_support::child<QPushButton>(m_window.get(), "reconcile"),
                      Qt::LeftButton);
    ReconcileWindow* window = m_window->reconcileWindow();
    const bool done = window && QTest::qWaitFor([window] { return !window->busy(); });
    return done ? window : nullptr;
}

void TestReconcileWindow::importList(ReconcileWindow* window, const QString& path)
{
    m_ui->openDialogs.answer = QStringList{path};
    QTest::mouseClick(testing_support::child<QPushButton>(window, "importList"), Qt::LeftButton);
    QTRY_VERIFY(!window->busy());
}

void TestReconcileWindow::importedListByGroup()
{
    ReconcileWindow* window = openReconciliation();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->listText(), ReconcileWindow::kNoList);
    // Before any list, every claim is one the list does not name.
    QCOMPARE(window->groupTitles(),
             (QStringList{"已收未报 0", "已报未收 3", "状态异常 0", "未入账 0"}));

    const QString path = m_folder->file(QStringLiteral("全量发票查询导出结果.xlsx"));
    testing_support::writeBytes(path,
                                testing_support::listWorkbook({{"发票基础信息", listRows()}}));
    importList(window, path);
    QCOMPARE(m_ui->notices.lastText(),
             QStringLiteral("已导入发票清单 全量发票查询导出结果.xlsx：3 张发票\n"
                            "发票清单标记了 1 条报销记录：\n"
                            "033001900211/10000003：正常 → 红冲"));
    QVERIFY2(window->listText().startsWith(QStringLiteral("发票清单：全量发票查询导出结果.xlsx（")),
             qPrintable(window->listText()));
    QCOMPARE(window->groupTitles(),
             (QStringList{"已收未报 1", "已报未收 1", "状态异常 1", "未入账 1"}));
    QCOMPARE(window->shown().rows(), 1);
    QCOMPARE(window->shown().finding(0).number, QStringLiteral("10000002"));
    QCOMPARE(window->totalsText(), QStringLiteral("已收未报 1 张，价税合计 226.50 元"));

    // 状态异常: the reversed claim, with its claimant; Enter finds it in 发票查询,
    // where it is flagged as the list said.
    auto* groups = testing_support::child<QTabBar>(window, "groups");
    auto* table = testing_support::child<QTableView>(window, "findingsTable");
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTest::keyClick(table, Qt::Key_PageDown, Qt::ControlModifier);
    QTest::keyClick(table, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(groups->currentIndex(), 2);
    QCOMPARE(window->shown().rows(), 1);
    QCOMPARE(window->shown().text(0, 2), QStringLiteral("10000003"));
    QCOMPARE(window->shown().text(0, 7), QStringLiteral("已红冲"));
    QCOMPARE(window->shown().text(0, 10), QStringLiteral("张三"));
    QCOMPARE(window->shown().text(0, 12), QStringLiteral("20261110-001"));
    QTest::keyClick(table, Qt::Key_Return);
    QTRY_VERIFY(!m_window->searching() && m_window->results().rows() == 1);
    QCOMPARE(m_window->results().text(0, 1), QStringLiteral("10000003"));
    QCOMPARE(m_window->results().text(0, 10), QStringLiteral("红冲"));

    // Enter on an invoice nobody claimed says so instead.
    groups->setCurrentIndex(0);
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(testing_support::child<QLabel>(window, "labelStatus")->text(),
             QStringLiteral("发票 10000002 未报销"));

    // The history's 开票日期 range is the period: none of them before November.
    testing_support::child<QDateEdit>(m_window.get(), "dateEditFpDateTo")
        ->setDate(QDate(2026, 10, 31));
    window = openReconciliation();
    QCOMPARE(window->groupTitles(),
             (QStringList{"已收未报 0", "已报未收 0", "状态异常 0", "未入账 0"}));
}

void TestReconcileWindow::notAListLeavesTheRegister()
{
    ReconcileWindow* window = openReconciliation();
    const QString path = m_folder->file(QStringLiteral("名单.csv"));
    testing_support::writeBytes(path, "名称,金额\r\nx,1\r\n");
    importList(window, path);
    QCOMPARE(m_ui->notices.lastText(),
             QStringLiteral("导入清单失败：不是发票清单：没有“发票号码”或“数电发票号码”列"));
    QCOMPARE(window->listText(), ReconcileWindow::kNoList);
    QVERIFY(ledger().listImports(1).empty());
}

void TestReconcileWindow::findingsAndNotBookedExported()
{
    ReconcileWindow* window = openReconciliation();
    const QString list = m_folder->file(QStringLiteral("清单.csv"));
    testing_support::writeBytes(list, testing_support::listCsv(listRows()));
    importList(window, list);

    const QString all = m_folder->file(QStringLiteral("对账.xlsx"));
    m_ui->dialogs.answer = all;
    QTest::mouseClick(testing_support::child<QPushButton>(window, "export"), Qt::LeftButton);
    QCOMPARE(m_ui->notices.lastText(), QStringLiteral("对账结果已导出至：") + all);
    const QJsonArray rows = testing_support::openpyxlSheets(all).at(0).toArray().at(1).toArray();
    QCOMPARE(rows.size(), 5); // the captions and four findings
    QCOMPARE(rows.at(0).toArray().at(0).toArray().at(0).toString(), QStringLiteral("分类"));
    QStringList groups;
    for (int r = 1; r < rows.size(); ++r)
        groups << rows.at(r).toArray().at(0).toArray().at(0).toString() + ' ' +
                      rows.at(r).toArray().at(2).toArray().at(0).toString();
    QCOMPARE(groups, (QStringList{"已收未报 10000002", "已报未收 10000009", "状态异常 10000003",
                                  "未入账 10000003"}));
    // The total with tax as a number, so a sum over it works.
    QCOMPARE(rows.at(1).toArray().at(5).toArray().at(0).toDouble(), 226.5);

    const QString notBooked = m_folder->file(QStringLiteral("未入账.xlsx"));
    m_ui->dialogs.answer = notBooked;
    QTest::mouseClick(testing_support::child<QPushButton>(window, "exportNotBooked"),
                      Qt::LeftButton);
    QVERIFY(m_ui->dialogs.requests.back().initialPath.endsWith(QStringLiteral("未入账.xlsx")));
    const QJsonArray booked =
        testing_support::openpyxlSheets(notBooked).at(0).toArray().at(1).toArray();
    QCOMPARE(booked.size(), 2);
    QCOMPARE(booked.at(1).toArray().at(2).toArray().at(0).toString(), QStringLiteral("10000003"));
    QCOMPARE(booked.at(1).toArray().at(9).toArray().at(0).toString(), QStringLiteral("未入账"));
}

QTEST_MAIN(TestReconcileWindow)
#include "test_reconcile_window.moc"
