#include "capture/claim_save.h"
#include "history/amount_range.h"
#include "history/archive_package.h"
#include "history/history_window.h"
#include "history/result_model.h"
#include "ledger/compact_date.h"
#include "ledger/ledger.h"
#include "sheets/print_sheet.h"
#include "sheets/text_table.h"
#include "support/check_service_double.h"
#include "support/test_support.h"
#include "support/vector_table.h"
#include "support/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <QScreen>

#include <freexl.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace {

Ledger::Claim claim(const QString& code, const QString& number, const QString& kpdate,
                    const QString& claimant = QStringLiteral("张三"))
{
    return {code,     number,     QStringLiteral("100"),  kpdate,    QStringLiteral("x"),
            claimant, "20210320", QStringLiteral("李四"), QString(), QString()};
}

int sheetRows(const QString& path, QString* firstCell)
{
    const void* h = nullptr;
    if (freexl_open(path.toUtf8().constData(), &h) != FREEXL_OK || !h)
        return -1;
    freexl_select_active_worksheet(h, 0);
    unsigned int rows = 0;
    unsigned short cols = 0;
    freexl_worksheet_dimensions(h, &rows, &cols);
    FreeXL_CellValue v;
    freexl_get_cell_value(h, 0, 0, &v);
    *firstCell = v.type == FREEXL_CELL_SST_TEXT ? QString::fromUtf8(v.value.text_value) : QString();
    freexl_close(h);
    return int(rows);
}

} // namespace

class TestHistoryWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout();
    void tableGrowsWithTheWindow();
    void printedSheetEscapesAndBounds();
    void printedSheetNamesItsCriteria();
    void searchShowsRowsByDisplayRule();
    void criteria_data();
    void criteria();
    void furtherCriteria_data();
    void furtherCriteria();
    void amountRange_data();
    void amountRange();
    void fewerRowsSecondTime();
    void noResultHidesTable();
    void reopenKeepsFromDates();
    void clearResetsCriteria();
    void searchFailureKeepsTable();
    void recheckListsChangedStates();
    void archiveExportOfTheClaimsShown();
    void bookedClaimsSearchedCorrectedAndExportedAsVouchers();
    void exportWritesTable();
    void exportXlsxByExtension();
    void rowsAppearAsTheyAreRead();
    void exportCancelWritesNothing();
    void exportFailureKeepsOlderFile();
    void enterInACriterionSearches_data();
    void enterInACriterionSearches();
    void columnsFitTheirTexts();
    void fullyDigitalFoundAndExported();
    void exportRefusesLedgerAsTarget_data();
    void exportRefusesLedgerAsTarget();
    void exportOnFullDiskNamesCause();
    void viewOriginal_data();
    void viewOriginal();
    void safeFileName_data();
    void safeFileName();
    void openedByContent_data();
    void openedByContent();
    void originalsGoWithTheWindow();
    void correctionsHiddenByDefault();
    void revokeAsksReasonAndConfirms_data();
    void revokeAsksReasonAndConfirms();
    void correctAsksEachFieldPrefilled();
    void correctsAClaimNumberAtOnce();
    void vouchersHoldBackDoubtfulClaims_data();
    void vouchersHoldBackDoubtfulClaims();
    void logAndRevokedClaimsShown();
    void claimPeriods_data();
    void claimPeriods();
    void keyboardReachesEverything();

private:
    Ledger ledger() const { return Ledger(m_folder->file(QStringLiteral("DB/m.db"))); }
    // 查询, and the search read to its end beside the UI thread.
    void search()
    {
        QTest::mouseClick(ui<QPushButton>("sql"), Qt::LeftButton);
        QTRY_VERIFY(!m_window->searching());
    }
    QString cell(int r, int c) const { return m_window->results().text(r, c); }
    template <typename T> T* ui(const char* name) const
    {
        return testing_support::child<T>(m_window.get(), QLatin1String(name));
    }
    QAbstractItemModel* model() const { return ui<QTableView>("tableWidget")->model(); }

    std::unique_ptr<testing_support::TempFolder> m_folder;
    std::unique_ptr<testing_support::ScriptedUi> m_ui;
    std::unique_ptr<InfoSqlWindow> m_window;
};

void TestHistoryWindow::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    m_ui = std::make_unique<testing_support::ScriptedUi>();
    ledger().create();
    ledger().insertClaim(claim("033001900211", "00012345", "20210316"));
    ledger().insertClaim(claim("044001900311", "12_45", "20221201", QStringLiteral("王五")));
    ledger().insertClaim(claim("055001900411", "99999999", "20191231")); // issued before 2020
    m_window = std::make_unique<InfoSqlWindow>(ledger(), m_ui->seams());
    m_window->openHistory();
}

// A month's rows read better in a larger window: what it gains goes to the table.
void TestHistoryWindow::tableGrowsWithTheWindow()
{
    m_window->resize(1230, 830);
    auto* table = testing_support::child<QTableView>(m_window.get(), QStringLiteral("tableWidget"));
    QCOMPARE(table->geometry(), QRect(20, 130, 1190, 630));
    QCOMPARE(testing_support::child<QLabel>(m_window.get(), QStringLiteral("labelTotals"))->y(),
             795);
    QCOMPARE(testing_support::child<QPushButton>(m_window.get(), QStringLiteral("log"))->y(), 765);
    m_window->resize(400, 300); // never below the designed size
    QCOMPARE(m_window->size(), QSize(1100, 530));
    QCOMPARE(table->geometry(), QRect(20, 130, 1060, 330));
}

void TestHistoryWindow::printedSheetEscapesAndBounds()
{
    testing_support::VectorTable table;
    table.width = 2;
    table.data = {{"033001", "<b>&"}, {"2", "3"}, {"4", "5"}};
    const QString all = print_sheet::html(
        {"A&B 公司", "报销记录", "查询条件：x", {"A", "B"}, table, "共 3 条", "2026-12-17", 10});
    QVERIFY(all.contains(QStringLiteral("<td>&lt;b&gt;&amp;</td>")));
    QVERIFY(all.contains(QStringLiteral("A&amp;B 公司")));
    QVERIFY(all.contains(QStringLiteral("<p>共 3 条</p>")));
    QVERIFY(all.contains(print_sheet::kSignatures));
    QVERIFY(all.contains(QStringLiteral("打印日期：2026-12-17")));
    QCOMPARE(all.count(QStringLiteral("<tr>")), 4);
    const QString part =
        print_sheet::html({"", "报销记录", "", {"A", "B"}, table, "", "2026-12-17", 2});
    QCOMPARE(part.count(QStringLiteral("<tr>")), 3);
    QVERIFY(part.contains(QStringLiteral("（共 3 条，打印前 2 条）")));
    QVERIFY(!part.contains(QStringLiteral("<h2")));
}

// The printed sheet names the company and the criteria of the rows shown.
void TestHistoryWindow::printedSheetNamesItsCriteria()
{
    m_window = std::make_unique<InfoSqlWindow>(
        ledger(), m_ui->seams(),
        InfoSqlWindow::Options{false, QStringLiteral("杭州演示科技有限公司")});
    m_window->openHistory();
    ui<QLineEdit>("lineEditClaimant")->setText(QStringLiteral("王"));
    ui<QLineEdit>("lineEditAmount")->setText(QStringLiteral("100-"));
    ui<QCheckBox>("uncheckedOnly")->setChecked(false);
    search();
    const QString sheet = m_window->printedSheet();
    QVERIFY(sheet.contains(QStringLiteral("杭州演示科技有限公司")));
    QVERIFY2(sheet.contains(QStringLiteral("查询条件：报销日期 2020-01-01 至 ") +
                            testing_support::fixedToday().toString(Qt::ISODate) +
                            QStringLiteral("；开票日期 2020-01-01 至 ")),
             qPrintable(sheet));
    QVERIFY(sheet.contains(QStringLiteral("；报销人含“王”；金额不少于 100.00")));
    QVERIFY(sheet.contains(QStringLiteral("<td>044001900311</td>")));
    QVERIFY2(sheet.contains(QStringLiteral("合计（大写）：人民币壹佰元整")), qPrintable(sheet));
    QVERIFY(sheet.contains(print_sheet::kSignatures));
}

void TestHistoryWindow::cleanup()
{
    m_window.reset();
    m_ui.reset();
    m_folder.reset();
}

void TestHistoryWindow::layout()
{
    InfoSqlWindow& w = *m_window;
    QCOMPARE(w.windowTitle(), QStringLiteral("历史信息查询"));
    // Where it is placed, unless that would leave it partly off the screen.
    QCOMPARE(w.size(), QSize(1100, 530));
    const QRect area = w.screen()->availableGeometry();
    if (area.contains(QRect(300, 100, 1100, 530)))
        QCOMPARE(w.pos(), QPoint(300, 100));
    else
        QVERIFY(area.contains(w.frameGeometry()) ||
                w.frameGeometry().left() == area.left()); // wider than the screen
    QVERIFY(w.minimumSize() != w.maximumSize());          // resizable
    const struct
    {
        QWidget* widget;
        QRect geometry;
        const char* text;
    } expected[] = {
        {ui<QLabel>("labelFpcode"), {30, 20, 60, 20}, "发票代码："},
        {ui<QLineEdit>("lineEditFpcode"), {90, 20, 100, 20}, ""},
        {ui<QLabel>("labelFpnum"), {30, 50, 60, 20}, "发票号码："},
        {ui<QLineEdit>("lineEditFpnum"), {90, 50, 100, 20}, ""},
        {ui<QLabel>("labelFpDateFrom"), {210, 20, 60, 20}, "开票日期："},
        {ui<QDateEdit>("dateEditFpDateFrom"), {270, 20, 100, 20}, nullptr},
        {ui<QLabel>("labelFpDateTo"), {210, 50, 60, 20}, "      到："},
        {ui<QDateEdit>("dateEditFpDateTo"), {270, 50, 100, 20}, nullptr},
        {ui<QLabel>("labelClainDateFrom"), {390, 20, 60, 20}, "报销日期："},
        {ui<QDateEdit>("dateEditClainDateFrom"), {450, 20, 100, 20}, nullptr},
        {ui<QLabel>("labelClainDateTo"), {390, 50, 60, 20}, "      到："},
        {ui<QDateEdit>("dateEditClainDateTo"), {450, 50, 100, 20}, nullptr},
        {ui<QLabel>("labelClaimant"), {570, 20, 60, 20}, " 报销人："},
        {ui<QLineEdit>("lineEditClaimant"), {630, 20, 100, 20}, ""},
        {ui<QLabel>("labelchkr"), {570, 50, 60, 20}, " 核验人："},
        {ui<QLineEdit>("lineEditchkr"), {630, 50, 100, 20}, ""},
        {ui<QPushButton>("sql"), {280, 80, 80, 25}, "查询"},
        {ui<QPushButton>("clear"), {380, 80, 80, 25}, "清空条件"},
        {ui<QPushButton>("export"), {480, 80, 80, 25}, "导出"},
        {ui<QLabel>("labelNoResult"), {360, 150, 150, 30}, "没有找到匹配条件的记录"},
        {ui<QPushButton>("viewOriginal"), {680, 80, 80, 25}, "查看原件"},
        {ui<QTableView>("tableWidget"), {20, 130, 1060, 330}, nullptr},
        {ui<QLineEdit>("lineEditAmount"), {810, 20, 100, 20}, ""},
        {ui<QLineEdit>("lineEditRemark"), {810, 50, 100, 20}, ""},
        {ui<QLineEdit>("lineEditFpType"), {980, 20, 100, 20}, ""},
        {ui<QLineEdit>("lineEditClaimNo"), {980, 50, 100, 20}, ""},
        {ui<QPushButton>("log"), {20, 465, 90, 25}, "操作记录"},
        {ui<QPushButton>("revoke"), {120, 465, 90, 25}, "撤销报销"},
        {ui<QPushButton>("correct"), {220, 465, 110, 25}, "修改报销信息"},
    };
    for (const auto& e : expected) {
        QCOMPARE(e.widget->geometry(), e.geometry);
        if (!e.text)
            continue;
        QString text;
        if (auto* l = qobject_cast<QLabel*>(e.widget))
            text = l->text();
        else if (auto* b = qobject_cast<QPushButton*>(e.widget))
            text = b->text();
        else if (auto* le = qobject_cast<QLineEdit*>(e.widget))
            text = le->text();
        QCOMPARE(text, QString::fromUtf8(e.text));
    }
    QCOMPARE(ui<QPushButton>("export")->objectName(), QStringLiteral("export"));
    QCOMPARE(ui<QTableView>("tableWidget")->objectName(), QStringLiteral("tableWidget"));
    QCOMPARE(ui<QDateEdit>("dateEditFpDateFrom")->date(), QDate(2020, 1, 1));
    QCOMPARE(ui<QDateEdit>("dateEditClainDateFrom")->date(), QDate(2020, 1, 1));
    QCOMPARE(ui<QDateEdit>("dateEditFpDateTo")->date(), testing_support::fixedToday());
    QCOMPARE(ui<QDateEdit>("dateEditClainDateTo")->date(), testing_support::fixedToday());
    QVERIFY(ui<QDateEdit>("dateEditFpDateFrom")->calendarPopup());
    QCOMPARE(ui<QTableView>("tableWidget")->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(ui<QTableView>("tableWidget")->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!ui<QTableView>("tableWidget")->isVisible());
    QVERIFY(!ui<QLabel>("labelNoResult")->isVisible());
    // The table lies over the label.
    const auto children = w.centralWidget()->children();
    QVERIFY(children.indexOf(ui<QTableView>("tableWidget")) >
            children.indexOf(ui<QLabel>("labelNoResult")));
}

void TestHistoryWindow::searchShowsRowsByDisplayRule()
{
    sqlite3* db = nullptr;
    sqlite3_open(ledger().path().toUtf8().constData(), &db);
    sqlite3_exec(db, "update FpMain set remark=NULL", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    search();
    QVERIFY(ui<QTableView>("tableWidget")->isVisible());
    QCOMPARE(model()->rowCount(), 2);
    QCOMPARE(model()->columnCount(), int(InfoSqlWindow::DataRowName.size()));
    for (int c = 0; c < ResultModel::kColumns; ++c)
        QCOMPARE(model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                 InfoSqlWindow::DataRowName[c]);
    QCOMPARE(InfoSqlWindow::DataRowName[2], QStringLiteral("未税金额"));
    // A claim without a claim number or check state shows them empty, not None.
    const QStringList first = {
        "033001900211", "00012345", "100.0", "20210316", "张三", "20210320", "李四",
        "None",         "",         "",      "",         "",     ""};
    for (int c = 0; c < ResultModel::kColumns; ++c)
        QCOMPARE(cell(0, c), first[c]);
    QCOMPARE(model()->data(model()->index(0, 2), Qt::DisplayRole).toString(),
             QStringLiteral("100.0"));
}

void TestHistoryWindow::criteria_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("blanks inside removed") << "code"
                                           << " 0330 019 " << QStringList{"033001900211"};
    QTest::newRow("full-width blank kept") << "code" << QStringLiteral("0330　01") << QStringList{};
    QTest::newRow("percent wildcard") << "code"
                                      << "0%311" << QStringList{"044001900311"};
    QTest::newRow("number contains") << "number"
                                     << "123" << QStringList{"033001900211"};
    QTest::newRow("claimant") << "claimant"
                              << "王" << QStringList{"044001900311"};
    QTest::newRow("checker with blank") << "checker"
                                        << "李 四" << QStringList{"033001900211", "044001900311"};
    QTest::newRow("default dates skip 2019") << "code"
                                             << "0550" << QStringList{};
}

void TestHistoryWindow::criteria()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QStringList, codes);
    QLineEdit* edit = field == "code"       ? ui<QLineEdit>("lineEditFpcode")
                      : field == "number"   ? ui<QLineEdit>("lineEditFpnum")
                      : field == "claimant" ? ui<QLineEdit>("lineEditClaimant")
                                            : ui<QLineEdit>("lineEditchkr");
    edit->setText(text);
    search();
    QStringList found;
    for (int r = 0; r < model()->rowCount(); ++r)
        found << cell(r, 0);
    QCOMPARE(found, codes);
    QCOMPARE(ui<QTableView>("tableWidget")->isVisible(), !codes.isEmpty());
    QCOMPARE(ui<QLabel>("labelNoResult")->isVisible(), codes.isEmpty());
}

void TestHistoryWindow::furtherCriteria_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows"); // -1: refused, the earlier rows stay
    QTest::newRow("amount exact") << "lineEditAmount"
                                  << "100.00" << 2;
    QTest::newRow("amount range without it") << "lineEditAmount"
                                             << "1 ~ 50" << 0;
    QTest::newRow("amount unreadable") << "lineEditAmount"
                                       << "一百" << -1;
    QTest::newRow("remark") << "lineEditRemark"
                            << "差旅" << 0;
    QTest::newRow("type group") << "lineEditFpType"
                                << "其他发票" << 2;
    QTest::newRow("claim number") << "lineEditClaimNo"
                                  << "2021" << 0;
    QTest::newRow("unchecked only") << "uncheckedOnly"
                                    << "" << 0;
}

// The criteria beyond the original ones reach the search; an amount that
// reads as none is named and nothing is searched.
void TestHistoryWindow::furtherCriteria()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, rows);
    search();
    QCOMPARE(model()->rowCount(), 2);
    if (field == "uncheckedOnly")
        ui<QCheckBox>("uncheckedOnly")->setChecked(true);
    else
        ui<QLineEdit>(field.toLatin1().constData())->setText(text);
    search();
    if (rows < 0) {
        QCOMPARE(model()->rowCount(), 2);
        QVERIFY2(m_window->statusText().startsWith(QStringLiteral("金额条件无法识别：一百")),
                 qPrintable(m_window->statusText()));
        return;
    }
    QCOMPARE(model()->rowCount(), rows);
    m_window->pressclear();
    QVERIFY(!ui<QCheckBox>("uncheckedOnly")->isChecked());
    QVERIFY(ui<QLineEdit>("lineEditAmount")->text().isEmpty());
}

void TestHistoryWindow::amountRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("from"); // -1: no bound
    QTest::addColumn<double>("to");
    QTest::newRow("empty: no bound") << "" << true << -1.0 << -1.0;
    QTest::newRow("exact") << "45.5" << true << 45.5 << 45.5;
    QTest::newRow("range with blanks") << " 100 - 200 " << true << 100.0 << 200.0;
    QTest::newRow("full-width tilde") << QStringLiteral("100～200") << true << 100.0 << 200.0;
    QTest::newRow("至") << QStringLiteral("100至200") << true << 100.0 << 200.0;
    QTest::newRow("reversed") << "200-100" << true << 100.0 << 200.0;
    QTest::newRow("at least") << "100-" << true << 100.0 << -1.0;
    QTest::newRow("at most") << "-200" << true << -1.0 << 200.0;
    QTest::newRow("dash alone") << "-" << false << 0.0 << 0.0;
    QTest::newRow("three decimals") << "1.005" << false << 0.0 << 0.0;
    QTest::newRow("two dashes") << "1-2-3" << false << 0.0 << 0.0;
    QTest::newRow("letters") << "12a" << false << 0.0 << 0.0;
}

void TestHistoryWindow::amountRange()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, from);
    QFETCH(double, to);
    const auto range = AmountRange::parse(text);
    QCOMPARE(bool(range), valid);
    if (!range)
        return;
    QCOMPARE(range->from.value_or(-1), from);
    QCOMPARE(range->to.value_or(-1), to);
}

void TestHistoryWindow::fewerRowsSecondTime()
{
    ui<QDateEdit>("dateEditFpDateFrom")->setDate(QDate(2019, 1, 1));
    search();
    QCOMPARE(model()->rowCount(), 3);
    ui<QLineEdit>("lineEditFpcode")->setText(QStringLiteral("044"));
    search();
    QCOMPARE(model()->rowCount(), 1);
    QCOMPARE(cell(0, 0), QStringLiteral("044001900311"));
}

void TestHistoryWindow::noResultHidesTable()
{
    search();
    QCOMPARE(model()->rowCount(), 2);
    ui<QLineEdit>("lineEditFpcode")->setText(QStringLiteral("nothing"));
    search();
    QCOMPARE(model()->rowCount(), 0);
    QVERIFY(!ui<QTableView>("tableWidget")->isVisible());
    QVERIFY(ui<QLabel>("labelNoResult")->isVisible());

    auto& dialog = m_ui->dialogs;
    dialog.answer = m_folder->file(QStringLiteral("empty.xls"));
    m_window->exportText();
    QString first;
    QCOMPARE(sheetRows(*dialog.answer, &first), 1);
    QCOMPARE(first, QStringLiteral("发票代码"));
}

void TestHistoryWindow::reopenKeepsFromDates()
{
    ui<QDateEdit>("dateEditFpDateFrom")->setDate(QDate(2019, 5, 1));
    ui<QDateEdit>("dateEditClainDateFrom")->setDate(QDate(2018, 5, 1));
    ui<QDateEdit>("dateEditFpDateTo")->setDate(QDate(2022, 1, 1));
    ui<QLineEdit>("lineEditClaimant")->setText(QStringLiteral("x"));
    search();
    m_window->close();
    QVERIFY(!m_window->isVisible());
    m_window->openHistory();
    QCOMPARE(ui<QDateEdit>("dateEditFpDateFrom")->date(), QDate(2019, 5, 1));
    QCOMPARE(ui<QDateEdit>("dateEditClainDateFrom")->date(), QDate(2018, 5, 1));
    QCOMPARE(ui<QDateEdit>("dateEditFpDateTo")->date(), testing_support::fixedToday());
    QVERIFY(ui<QLineEdit>("lineEditClaimant")->text().isEmpty());
    QVERIFY(!ui<QTableView>("tableWidget")->isVisible());
    QVERIFY(!ui<QLabel>("labelNoResult")->isVisible());
    QCOMPARE(model()->rowCount(), 0);
}

void TestHistoryWindow::clearResetsCriteria()
{
    search();
    ui<QDateEdit>("dateEditFpDateFrom")->setDate(QDate(2019, 5, 1));
    ui<QDateEdit>("dateEditClainDateTo")->setDate(QDate(2021, 5, 1));
    ui<QLineEdit>("lineEditFpnum")->setText(QStringLiteral("1"));
    QTest::mouseClick(ui<QPushButton>("clear"), Qt::LeftButton);
    QCOMPARE(ui<QDateEdit>("dateEditFpDateFrom")->date(), QDate(2020, 1, 1));
    QCOMPARE(ui<QDateEdit>("dateEditClainDateTo")->date(), testing_support::fixedToday());
    QVERIFY(ui<QLineEdit>("lineEditFpnum")->text().isEmpty());
    QCOMPARE(model()->rowCount(), 2); // the table is not touched
    QVERIFY(ui<QTableView>("tableWidget")->isVisible());
}

// 重新核验 asks about the claims shown, lists the one now 红冲, and the table
// and 仅状态异常 show it; the claim itself stays as it was.
void TestHistoryWindow::recheckListsChangedStates()
{
    testing_support::CheckServiceDouble service(R"({"message":"查验成功","data":{"fpztDm":"0"}})");
    service.setBodyFor("12_45", R"({"message":"查验成功","data":{"fpztDm":"3"}})");
    InfoSqlWindow::Options options;
    options.recheck = InfoSqlWindow::RecheckService{
        OnlineCheck(QStringLiteral("127.0.0.1"), quint16(service.port)), QString()};
    m_window = std::make_unique<InfoSqlWindow>(ledger(), m_ui->seams(), options);
    m_window->openHistory();
    search();
    QCOMPARE(model()->rowCount(), 2);
    QTest::mouseClick(ui<QPushButton>("recheck"), Qt::LeftButton);
    auto& notices = m_ui->notices;
    QTRY_COMPARE(notices.notices.size(), size_t(1));
    QCOMPARE(notices.lastTitle(), QStringLiteral("重新核验"));
    QCOMPARE(notices.lastText(), QStringLiteral("已重新核验 2 张，核验状态有变化 1 张\n"
                                                "044001900311/12_45：正常 → 红冲"));
    QCOMPARE(service.seen().size(), size_t(2)); // the rows the criteria match, no more
    QTRY_VERIFY(!m_window->searching());
    QCOMPARE(cell(1, ResultModel::kStateColumn), QStringLiteral("红冲"));
    QCOMPARE(cell(0, ResultModel::kStateColumn), QStringLiteral("正常"));
    QCOMPARE(ledger().findClaimByInvoice("044001900311", "12_45").size(), size_t(1));
    ui<QCheckBox>("flaggedOnly")->setChecked(true);
    search();
    QCOMPARE(model()->rowCount(), 1);
    QCOMPARE(cell(0, 1), QStringLiteral("12_45"));
}

// With departments and categories in the settings: the history searches by
// them, 修改报销信息 asks them too, and 导出凭证 writes the vouchers of the
// claims shown, in the layout the file type names; a claim without a
// category is named instead.
void TestHistoryWindow::bookedClaimsSearchedCorrectedAndExportedAsVouchers()
{
    CostLists costs;
    costs.departments = QStringList{"销售部", "行政部"};
    costs.categories = {{"办公费", "0066"}, {"差旅费", "6601.02"}};
    costs.creditAccount = QStringLiteral("2241.01");
    costs.maker = QStringLiteral("王芳");
    Ledger::Claim booked = claim("066001900511", "27182818", "20230105");
    booked.department = QStringLiteral("行政部");
    booked.category = QStringLiteral("办公费");
    booked.withTax = QStringLiteral("100.00"); // what was paid, known
    QVERIFY(ledger().insertClaimOnce(booked).empty());
    InfoSqlWindow::Options options;
    options.corrections = true;
    options.costs = costs;
    m_window = std::make_unique<InfoSqlWindow>(ledger(), m_ui->seams(), options);
    m_window->openHistory();
    ui<QComboBox>("comboDepartment")->setCurrentText(QStringLiteral("行政部"));
    search();
    QCOMPARE(m_window->results().rows(), 1);
    QCOMPARE(cell(0, ResultModel::kDepartmentColumn), QStringLiteral("行政部"));
    QCOMPARE(cell(0, ResultModel::kCategoryColumn), QStringLiteral("办公费"));

    // 导出凭证 of that one claim, as U8 text.
    const QString text = m_folder->file(QStringLiteral("凭证.txt"));
    m_ui->dialogs.answer = text;
    QTest::mouseClick(ui<QPushButton>("vouchers"), Qt::LeftButton);
    QTRY_COMPARE(m_ui->notices.lastText(),
                 QStringLiteral("已导出 1 张凭证（1 张发票）至：") + text);
    QTRY_VERIFY(ui<QPushButton>("vouchers")->isEnabled()); // ready for the next
    QFile written(text);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains(",0066,100.00,0.00\r\n"));

    // Corrected: the category goes, and 导出凭证 names the claim that lacks one.
    // The department and category are chosen from the settings' lists; a
    // name not in them (a typo) is refused and nothing changes.
    ui<QTableView>("tableWidget")->selectRow(0);
    m_ui->answers = {QString("张三"), QString("李四"), QString(), QString("销售部"),
                     QStringLiteral("办工费")};
    QTest::mouseClick(ui<QPushButton>("correct"), Qt::LeftButton);
    QCOMPARE(m_ui->questions.back().choices, (QStringList{"", "办公费", "差旅费"}));
    QCOMPARE(m_ui->notices.lastText(), QStringLiteral("费用类别不在设置所列之中：办工费"));
    Ledger::SearchCriteria thatClaim = Ledger::SearchCriteria::everything();
    thatClaim.code = QStringLiteral("066001900511");
    QCOMPARE(ledger().search(thatClaim).at(0)[Ledger::kCategoryColumn].text,
             QStringLiteral("办公费"));

    ui<QTableView>("tableWidget")->selectRow(0);
    m_ui->answers = {QString("张三"), QString("李四"), QString(), QString("销售部"), QString()};
    QTest::mouseClick(ui<QPushButton>("correct"), Qt::LeftButton);
    QCOMPARE(m_ui->questions.back().label, QStringLiteral("费用类别："));
    QTRY_VERIFY(!m_window->searching()); // the rows as they are now
    ui<QComboBox>("comboDepartment")->setCurrentText(QStringLiteral("销售部"));
    search();
    QCOMPARE(m_window->results().rows(), 1);
    QCOMPARE(cell(0, ResultModel::kCategoryColumn), QString());
    QTest::mouseClick(ui<QPushButton>("vouchers"), Qt::LeftButton);
    QTRY_COMPARE(m_ui->notices.lastText(),
                 QStringLiteral("不能导出凭证：发票 066001900511/27182818 没有费用类别"));
    QTRY_VERIFY(ui<QPushButton>("vouchers")->isEnabled());
}

void TestHistoryWindow::vouchersHoldBackDoubtfulClaims_data()
{
    QTest::addColumn<bool>("exportThem"); // the answer to the question
    QTest::addColumn<QString>("notice");
    QTest::newRow("取消: left out")
        << false << "已导出 1 张凭证（1 张发票）至：%1\n另有 1 张核验状态不正常的发票未导出";
    QTest::newRow("确定: booked too") << true << "已导出 2 张凭证（2 张发票）至：%1";
}

// Before 导出凭证 writes, the claims whose latest check state is not 正常
// are named in a question; 取消, the default, leaves them out.
void TestHistoryWindow::vouchersHoldBackDoubtfulClaims()
{
    QFETCH(bool, exportThem);
    QFETCH(QString, notice);
    CostLists costs;
    costs.categories = {{"办公费", "0066"}};
    costs.creditAccount = QStringLiteral("2241.01");
    for (const auto& [number, claimant] :
         {std::pair<const char*, const char*>{"27182818", "张三"}, {"27182819", "王五"}}) {
        Ledger::Claim c =
            claim("066001900511", QLatin1String(number), "20230105", QString::fromUtf8(claimant));
        c.category = QStringLiteral("办公费");
        c.withTax = QStringLiteral("100.00");
        QVERIFY(ledger().insertClaimOnce(c).empty());
    }
    ledger().recordRecheck("066001900511", "27182819", Ledger::kStateReversed, QString());
    InfoSqlWindow::Options options;
    options.costs = costs;
    m_window = std::make_unique<InfoSqlWindow>(ledger(), m_ui->seams(), options);
    m_window->openHistory();
    ui<QComboBox>("comboCategory")->setCurrentText(QStringLiteral("办公费"));
    search();
    QCOMPARE(m_window->results().rows(), 2);
    const QString text = m_folder->file(QStringLiteral("凭证.txt"));
    m_ui->dialogs.answer = text;
    m_ui->notices.answers = {exportThem};
    QTest::mouseClick(ui<QPushButton>("vouchers"), Qt::LeftButton);
    QTRY_COMPARE(m_ui->notices.lastText(), notice.arg(text));
    const auto& asked = m_ui->notices.notices.at(m_ui->notices.notices.size() - 2);
    QCOMPARE(asked.buttons, platform::NoticeButtons::Doubt);
    QVERIFY2(QString::fromStdString(asked.text)
                 .contains(QStringLiteral("066001900511/27182819 王五 红冲")),
             asked.text.c_str());
    QFile written(text);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll().count("\r\n"), exportThem ? 4 : 2);
}

// 归档导出 writes the claims shown as a package that verifies.
void TestHistoryWindow::archiveExportOfTheClaimsShown()
{
    const QString path = m_folder->file(QStringLiteral("归档.zip"));
    m_ui->dialogs.answer = path;
    QTest::mouseClick(ui<QPushButton>("archive"), Qt::LeftButton);
    auto& notices = m_ui->notices;
    QTRY_COMPARE(notices.notices.size(), size_t(1));
    QCOMPARE(notices.lastText(), QStringLiteral("已导出归档包 %1：2 张报销记录").arg(path));
    QCOMPARE(ArchivePackage::verify(path), QStringList());

    // 归档校验 of it, then of a file that is no package.
    m_ui->openDialogs.answer = QStringList{path};
    QTest::mouseClick(ui<QPushButton>("verifyArchive"), Qt::LeftButton);
    QTRY_COMPARE(notices.notices.size(), size_t(2));
    QVERIFY2(notices.lastText().contains(QStringLiteral("校验通过")),
             qPrintable(notices.lastText()));
    const QString other = m_folder->file(QStringLiteral("other.zip"));
    testing_support::writeFile(other, "PK not a package");
    m_ui->openDialogs.answer = QStringList{other};
    QTest::mouseClick(ui<QPushButton>("verifyArchive"), Qt::LeftButton);
    QTRY_COMPARE(notices.notices.size(), size_t(3));
    QVERIFY2(notices.lastText().contains(QStringLiteral("校验未通过")),
             qPrintable(notices.lastText()));
}

void TestHistoryWindow::searchFailureKeepsTable()
{
    search();
    auto& notices = m_ui->notices;
    QVERIFY(QFile::remove(ledger().path()));
    ui<QLineEdit>("lineEditFpcode")->setText(QStringLiteral("nothing"));
    search();
    QCOMPARE(notices.notices.size(), size_t(1));
    QVERIFY(notices.lastText().startsWith(QStringLiteral("数据库操作失败：")));
    QCOMPARE(model()->rowCount(), 2);
    QVERIFY(ui<QTableView>("tableWidget")->isVisible());
}

void TestHistoryWindow::exportWritesTable()
{
    search();
    auto& notices = m_ui->notices;
    auto& dialog = m_ui->dialogs;
    const QString path = m_folder->file(QStringLiteral("out.xls"));
    testing_support::writeFile(path, "an older export");
    dialog.answer = path;
    QTest::mouseClick(ui<QPushButton>("export"), Qt::LeftButton);

    QCOMPARE(dialog.requests.size(), size_t(1));
    QCOMPARE(dialog.requests[0].caption, QStringLiteral("数据导出"));
    QCOMPARE(dialog.requests[0].filter, QStringLiteral("xls Files (*.xls);;Excel 工作簿 (*.xlsx)"));
    QCOMPARE(
        dialog.requests[0].initialPath,
        QDir::toNativeSeparators(QDir::currentPath() + "/" + testing_support::fixedCompactToday()));
    QCOMPARE(notices.lastTitle(), QStringLiteral("操作提示！"));
    QCOMPARE(notices.lastText(), QStringLiteral("查询结果已导出至：") + path);
    QVERIFY(notices.notices[0].topMost);
    QString first;
    QCOMPARE(sheetRows(path, &first), 3); // replaced the older file
}

// A large result shows its first rows while the search still reads, adds
// up its amounts underneath, and 停止 ends it with the rows read so far.
void TestHistoryWindow::rowsAppearAsTheyAreRead()
{
    {
        sqlite3* db = nullptr;
        sqlite3_open(ledger().path().toUtf8().constData(), &db);
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_exec(db,
                     "with recursive n(i) as (select 1 union all select i + 1 from n where i < "
                     "300000) insert into FpMain(fpcode, fpnum, ttamount, kpdate, claimant, "
                     "claimdate, chker, remark) select 'c', i, 1.5, '20210316', 'x', '20210320', "
                     "'y', '' from n",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    QTest::mouseClick(ui<QPushButton>("sql"), Qt::LeftButton);
    QVERIFY(m_window->searching());
    QVERIFY(ui<QPushButton>("stop")->isVisible());
    QVERIFY(!ui<QPushButton>("export")->isEnabled());
    QTRY_VERIFY(model()->rowCount() > 0); // the first rows, before the search ends
    // 300,000 rows take seconds under the sanitizers on a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->searching(), 30000);
    QCOMPARE(model()->rowCount(), 300002);
    // 300,000 × 1.50 and the two claims of 100 that the criteria find.
    QCOMPARE(ui<QLabel>("labelTotals")->text(),
             QStringLiteral("共 300002 条，二维码金额合计 450200.00 元"));
    QVERIFY(!ui<QPushButton>("stop")->isVisible());

    QTest::mouseClick(ui<QPushButton>("sql"), Qt::LeftButton);
    QVERIFY(ui<QLabel>("labelTotals")->text().isEmpty());
    QTRY_VERIFY(!ui<QLabel>("labelTotals")->text().isEmpty()); // this search's first rows
    QTest::mouseClick(ui<QPushButton>("stop"), Qt::LeftButton);
    QTRY_VERIFY(!m_window->searching());
    QVERIFY(model()->rowCount() < 300002);
    QCOMPARE(m_window->results().text(model()->rowCount() - 1, 2), QStringLiteral("1.5"));
    QVERIFY(ui<QPushButton>("export")->isEnabled());
}

// The extension chosen in the save dialog decides the format.
void TestHistoryWindow::exportXlsxByExtension()
{
    search();
    const QString path = m_folder->file(QStringLiteral("out.XLSX"));
    m_ui->dialogs.answer = path;
    m_window->exportText();
    QCOMPARE(m_ui->notices.lastText(), QStringLiteral("查询结果已导出至：") + path);
    QCOMPARE(testing_support::readFile(path).left(2), QByteArray("PK")); // a ZIP: Office Open XML
}

void TestHistoryWindow::exportCancelWritesNothing()
{
    search();
    auto& notices = m_ui->notices;
    auto& dialog = m_ui->dialogs;
    const auto before = QDir(m_folder->path()).entryList(QDir::Files);
    m_window->exportText();
    QCOMPARE(dialog.requests.size(), size_t(1));
    QVERIFY(notices.notices.empty());
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), before);
}

void TestHistoryWindow::exportFailureKeepsOlderFile()
{
    search();
    auto& notices = m_ui->notices;
    auto& dialog = m_ui->dialogs;
    dialog.answer = m_folder->file(QStringLiteral("missing/out.xls"));
    m_window->exportText();
    QCOMPARE(notices.lastTitle(), QStringLiteral("操作提示！"));
    QVERIFY(notices.lastText().startsWith(QStringLiteral("导出失败：") + *dialog.answer));
    QVERIFY(!QFileInfo::exists(*dialog.answer));

    // A path that is a folder cannot be replaced; the folder is left as it was.
    QDir().mkpath(m_folder->file(QStringLiteral("taken.xls/inner")));
    dialog.answer = m_folder->file(QStringLiteral("taken.xls"));
    m_window->exportText();
    QVERIFY(notices.lastText().startsWith(QStringLiteral("导出失败：")));
    QVERIFY(QFileInfo(*dialog.answer).isDir());
    QVERIFY(QFileInfo::exists(m_folder->file(QStringLiteral("taken.xls/inner"))));
}

void TestHistoryWindow::enterInACriterionSearches_data()
{
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<QString>("accessibleName");
    QTest::newRow("code") << "lineEditFpcode"
                          << "发票代码";
    QTest::newRow("number") << "lineEditFpnum"
                            << "发票号码";
    QTest::newRow("claimant") << "lineEditClaimant"
                              << "报销人";
    QTest::newRow("checker") << "lineEditchkr"
                             << "核验人";
    QTest::newRow("issue from") << "dateEditFpDateFrom"
                                << "开票日期";
    QTest::newRow("issue to") << "dateEditFpDateTo"
                              << "开票日期 到";
    QTest::newRow("claim from") << "dateEditClainDateFrom"
                                << "报销日期";
    QTest::newRow("claim to") << "dateEditClainDateTo"
                              << "报销日期 到";
}

void TestHistoryWindow::enterInACriterionSearches()
{
    QFETCH(QString, criterion);
    QFETCH(QString, accessibleName);
    QWidget* widget = ui<QWidget>(qPrintable(criterion));
    QCOMPARE(widget->accessibleName(), accessibleName);
    QVERIFY(!ui<QTableView>("tableWidget")->isVisible());
    QTest::keyClick(widget, Qt::Key_Return);
    QTRY_VERIFY(!m_window->searching());
    QVERIFY(ui<QTableView>("tableWidget")->isVisible());
    QCOMPARE(model()->rowCount(), 2);
}

void TestHistoryWindow::columnsFitTheirTexts()
{
    const QString twenty = QStringLiteral("12345678901234567890");
    ledger().insertClaim(claim(twenty, twenty, "20210316"));
    search();
    const QTableView* table = ui<QTableView>("tableWidget");
    const int needed = table->fontMetrics().horizontalAdvance(twenty);
    QVERIFY2(table->columnWidth(0) > needed && table->columnWidth(1) > needed,
             qPrintable(QStringLiteral("%1 %2 %3")
                            .arg(table->columnWidth(0))
                            .arg(table->columnWidth(1))
                            .arg(needed)));
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    QCOMPARE(model()->data(model()->index(2, 1), Qt::ToolTipRole).toString(), twenty);
}

void TestHistoryWindow::fullyDigitalFoundAndExported()
{
    ledger().insertClaim(claim(QString(""), "26612000001370829031", "20260710"));
    search();
    QCOMPARE(model()->rowCount(), 3);
    QVERIFY(cell(2, 0).isEmpty()); // empty text, not None
    QCOMPARE(cell(2, 1), QStringLiteral("26612000001370829031"));

    m_ui->dialogs.answer = m_folder->file(QStringLiteral("digital.xls"));
    m_window->exportText();
    const void* h = nullptr;
    QCOMPARE(freexl_open(m_ui->dialogs.answer->toUtf8().constData(), &h), FREEXL_OK);
    freexl_select_active_worksheet(h, 0);
    FreeXL_CellValue v;
    freexl_get_cell_value(h, 3, 1, &v);
    QCOMPARE(v.type, FREEXL_CELL_SST_TEXT);
    QCOMPARE(QString::fromUtf8(v.value.text_value), QStringLiteral("26612000001370829031"));
    freexl_close(h);
}

void TestHistoryWindow::exportRefusesLedgerAsTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("the ledger") << "DB/m.db";
    QTest::newRow("a link to it") << "link.xls";
    QTest::newRow("its write-ahead log") << "DB/m.db-wal";
}

void TestHistoryWindow::exportRefusesLedgerAsTarget()
{
    QFETCH(QString, target);
    QVERIFY(QFile::link(ledger().path(), m_folder->file(QStringLiteral("link.xls"))));
    search();
    const QByteArray before = testing_support::readFile(ledger().path());
    m_ui->dialogs.answer = m_folder->file(target);
    m_window->exportText();
    QCOMPARE(m_ui->notices.lastText(),
             QStringLiteral("导出失败：不能覆盖发票登记库文件：") + m_folder->file(target));
    QCOMPARE(testing_support::readFile(ledger().path()), before);
    QVERIFY(!QFileInfo::exists(m_folder->file(QStringLiteral("DB/m.db-wal"))));
}

void TestHistoryWindow::exportOnFullDiskNamesCause()
{
    testing_support::SmallDisk disk;
    if (!disk.mounted())
        QSKIP("mounting a small filesystem needs root");
    const QString target = disk.file(QStringLiteral("out.xls"));
    testing_support::writeFile(target, "an older export");
    disk.fill();
    search();
    m_ui->dialogs.answer = target;
    m_window->exportText();
    QVERIFY2(m_ui->notices.lastText().startsWith(QStringLiteral("导出失败：")) &&
                 m_ui->notices.lastText().contains(QStringLiteral("No space left on device")),
             qPrintable(m_ui->notices.lastText()));
    QCOMPARE(testing_support::readFile(target), QByteArray("an older export"));
}

// 查看原件, or Enter on the row: the kept file written out under its own name
// and handed to the desktop; a row without one says so in the status text.
void TestHistoryWindow::viewOriginal_data()
{
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<bool>("desktopOpens");
    QTest::newRow("button") << false << true;
    QTest::newRow("Enter on the row") << true << true;
    QTest::newRow("no program for it") << false << false;
}

void TestHistoryWindow::viewOriginal()
{
    QFETCH(bool, byEnter);
    QFETCH(bool, desktopOpens);
    const QByteArray bytes("%PDF-1.7 original\0bytes", 24);
    const Ledger::OriginalFile original{QStringLiteral("发票 1.pdf"), bytes};
    QVERIFY(
        ledger().insertClaimOnce(claim("", "24322000000489101796", "20241205"), &original).empty());
    m_ui->opensFiles = desktopOpens;
    search();
    auto* table = ui<QTableView>("tableWidget");
    auto* view = ui<QPushButton>("viewOriginal");

    QTest::mouseClick(view, Qt::LeftButton); // nothing selected yet
    QCOMPARE(m_window->statusText(), QStringLiteral("请先选择一条记录"));
    table->selectRow(0); // a row kept without a file
    QTest::mouseClick(view, Qt::LeftButton);
    QCOMPARE(m_window->statusText(), ClaimActions::kNoOriginal);
    QVERIFY(m_ui->opened.isEmpty());

    QCOMPARE(m_window->results().rows(), 3); // the claim issued before 2020 is not found
    table->selectRow(2);
    QCOMPARE(cell(2, 1), QStringLiteral("24322000000489101796"));
    if (byEnter) {
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Return);
    } else {
        QTest::mouseClick(view, Qt::LeftButton);
    }
    QCOMPARE(m_ui->opened.size(), 1);
    const QString path = m_ui->opened.first();
    QCOMPARE(QFileInfo(path).fileName(), original.name);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), bytes);
    if (desktopOpens) {
        QCOMPARE(m_window->statusText(), QStringLiteral("已打开原件：发票 1.pdf"));
        QVERIFY(m_ui->notices.notices.empty());
    } else {
        QCOMPARE(m_ui->notices.lastText(), QStringLiteral("没有可以打开原件的程序：") + path);
    }
}

// A stored name is outside input: only its last part names the written file.
void TestHistoryWindow::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "发票.ofd"
                           << "发票.ofd";
    QTest::newRow("up and out") << "../../.bashrc"
                                << ".bashrc";
    QTest::newRow("Windows folders") << "C:\\Users\\a\\x.pdf"
                                     << "x.pdf";
    QTest::newRow("only a folder") << "a/"
                                   << "原件";
    QTest::newRow("dot dot") << ".."
                             << "原件";
    QTest::newRow("empty") << ""
                           << "原件";
}

void TestHistoryWindow::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QCOMPARE(ClaimActions::safeFileName(name), written);
}

void TestHistoryWindow::openedByContent_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("opened"); // empty: refused, nothing written or opened
    QTest::newRow("a PDF") << "发票 1.pdf" << QByteArray("%PDF-1.7 x") << "发票 1.pdf";
    QTest::newRow("a script named as a PDF")
        << "发票.pdf.bat" << QByteArray("@echo off\r\ndel *") << "";
    QTest::newRow("a PDF named as a script")
        << "发票.bat" << QByteArray("%PDF-1.4 x") << "发票.pdf";
    QTest::newRow("an OFD without extension")
        << "invoice" << QByteArray("PK\x03\x04x") << "invoice.ofd";
    QTest::newRow("XML with a byte order mark")
        << ".bashrc" << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>") << "原件.xml";
    QTest::newRow("a name too long")
        << QString(120, QChar(0x53D1)) + ".png" << QByteArray("\x89PNG\r\n\x1A\nx")
        << QString(66, QChar(0x53D1)) + ".png";
}

// A kept file opens under the extension its content has, never the stored
// one; content that is no invoice file is not opened at all.
void TestHistoryWindow::openedByContent()
{
    QFETCH(QString, stored);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, opened);
    const Ledger::OriginalFile original{stored, bytes};
    QVERIFY(ledger().insertClaimOnce(claim("9", "9", "20241205"), &original).empty());
    search();
    ui<QTableView>("tableWidget")->selectRow(2);
    QCOMPARE(cell(2, 0), QStringLiteral("9"));
    m_window->viewOriginal();
    if (opened.isEmpty()) {
        QVERIFY(m_ui->opened.isEmpty());
        QVERIFY(
            m_ui->notices.lastText().startsWith(QStringLiteral("原件不是可识别的电子发票文件")));
        return;
    }
    QCOMPARE(m_ui->opened.size(), 1);
    QCOMPARE(QFileInfo(m_ui->opened.first()).fileName(), opened);
    QVERIFY(QFileInfo(m_ui->opened.first()).fileName().toUtf8().size() <= 255);
}

// Opened originals are removed with the window; a folder a crash left is
// removed when the next window is made.
void TestHistoryWindow::originalsGoWithTheWindow()
{
    const QString left = QDir::tempPath() + "/" + ClaimActions::kOriginalsFolder + "crashed";
    const QString recent = QDir::tempPath() + "/" + ClaimActions::kOriginalsFolder + "recent";
    for (const QString& folder : {left, recent}) {
        QVERIFY(QDir().mkpath(folder));
        testing_support::writeFile(folder + "/发票.pdf", "%PDF-1.4");
    }
    // Left by a crash two days ago; the other may be a running copy's.
    std::filesystem::last_write_time(std::filesystem::path(left.toStdString()),
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::hours(48));
    const Ledger::OriginalFile original{QStringLiteral("a.pdf"), QByteArray("%PDF-1.4 a")};
    QVERIFY(ledger().insertClaimOnce(claim("9", "9", "20241205"), &original).empty());
    m_window = std::make_unique<InfoSqlWindow>(ledger(), m_ui->seams());
    QVERIFY(!QFileInfo::exists(left));
    QVERIFY(QFileInfo::exists(recent));
    QDir(recent).removeRecursively();
    m_window->openHistory();
    search();
    ui<QTableView>("tableWidget")->selectRow(2);
    m_window->viewOriginal();
    QCOMPARE(m_ui->opened.size(), 1);
    const QString opened = m_ui->opened.first();
    QVERIFY(QFileInfo::exists(opened));
    QVERIFY(opened.contains(ClaimActions::kOriginalsFolder));
    m_window.reset();
    QVERIFY(!QFileInfo::exists(opened));
}

void TestHistoryWindow::correctionsHiddenByDefault()
{
    QVERIFY(!ui<QPushButton>("revoke")->isVisible());
    QVERIFY(!ui<QPushButton>("correct")->isVisible());
    QVERIFY(ui<QPushButton>("log")->isVisible());
    QVERIFY(ui<QCheckBox>("showRevoked")->isVisible());
}

// 撤销报销 on the first row: a reason is required, the question names the
// invoice, and only OK revokes; the search then shows the row gone.
void TestHistoryWindow::revokeAsksReasonAndConfirms_data()
{
    QTest::addColumn<QVariant>("reason"); // null: the question cancelled
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("revoked");
    QTest::addColumn<QString>("lastNotice");
    QTest::newRow("reason, OK") << QVariant("重复报销") << true << true
                                << "确定撤销发票代码“033001900211”、发票号码“00012345”的报销吗？";
    QTest::newRow("reason, Cancel")
        << QVariant("重复报销") << false << false
        << "确定撤销发票代码“033001900211”、发票号码“00012345”的报销吗？";
    QTest::newRow("blank reason") << QVariant("  ") << true << false << "撤销报销需要填写原因";
    QTest::newRow("question cancelled") << QVariant() << true << false << "";
}

void TestHistoryWindow::revokeAsksReasonAndConfirms()
{
    QFETCH(QVariant, reason);
    QFETCH(bool, confirm);
    QFETCH(bool, revoked);
    QFETCH(QString, lastNotice);
    m_window =
        std::make_unique<InfoSqlWindow>(ledger(), m_ui->seams(), InfoSqlWindow::Options{true});
    m_window->openHistory();
    QVERIFY(ui<QPushButton>("revoke")->isVisible());
    search();
    ui<QTableView>("tableWidget")->selectRow(0);
    m_ui->answers = {reason.isNull() ? std::nullopt : std::optional<QString>(reason.toString())};
    m_ui->notices.answers = {confirm};
    QTest::mouseClick(ui<QPushButton>("revoke"), Qt::LeftButton);
    QTRY_VERIFY(!m_window->searching());
    QCOMPARE(m_ui->questions.size(), size_t(1));
    QCOMPARE(m_ui->questions[0].label, QStringLiteral("撤销原因（必填）："));
    QCOMPARE(m_ui->notices.lastText(), lastNotice);
    if (lastNotice.startsWith(QStringLiteral("确定撤销"))) // a doubt: Enter alone answers 取消
        QCOMPARE(m_ui->notices.notices.back().buttons, platform::NoticeButtons::Doubt);
    QCOMPARE(ledger().findClaimByInvoice("033001900211", "00012345").empty(), revoked);
    QCOMPARE(m_window->results().rows(), revoked ? 1 : 2);
    if (revoked)
        QCOMPARE(m_window->statusText(), QStringLiteral("已撤销报销：00012345"));
}

// 修改报销信息 asks 报销人, 核验人 and 备注 in turn, each starting from the
// stored text; cancelling any of them changes nothing.
void TestHistoryWindow::correctAsksEachFieldPrefilled()
{
    m_window =
        std::make_unique<InfoSqlWindow>(ledger(), m_ui->seams(), InfoSqlWindow::Options{true});
    m_window->openHistory();
    search();
    ui<QTableView>("tableWidget")->selectRow(0);
    m_ui->answers = {QString("张三"), std::nullopt};
    QTest::mouseClick(ui<QPushButton>("correct"), Qt::LeftButton);
    QCOMPARE(m_ui->questions.size(), size_t(2));
    QVERIFY(ledger().logOf("033001900211", "00012345").empty());

    // The claim's total with tax is unknown: asked last, left empty it stays so.
    m_ui->questions.clear();
    m_ui->answers = {QString("张三"), QString("赵六"), QString("补记"), QString()};
    QTest::mouseClick(ui<QPushButton>("correct"), Qt::LeftButton);
    QTRY_VERIFY(!m_window->searching());
    QCOMPARE(m_ui->questions.size(), size_t(4));
    QCOMPARE(m_ui->questions[0].initial, QStringLiteral("张三"));
    QCOMPARE(m_ui->questions[1].initial, QStringLiteral("李四"));
    QCOMPARE(m_ui->questions[2].label, QStringLiteral("备注："));
    QCOMPARE(m_ui->questions[3].label, QStringLiteral("价税合计（未知，可留空）："));
    const auto rows = ledger().findClaimByInvoice("033001900211", "00012345");
    QCOMPARE(rows[0].chker.text, QStringLiteral("赵六"));
    QCOMPARE(rows[0].remark.text, QStringLiteral("补记"));
    QCOMPARE(m_window->statusText(), QStringLiteral("已修改报销信息：00012345"));
    const auto withTax = [this] {
        Ledger::SearchCriteria one = Ledger::SearchCriteria::everything();
        one.number = QStringLiteral("00012345");
        return ledger().search(one).at(0)[Ledger::kWithTaxColumn].text;
    };
    QCOMPARE(withTax(), QString());

    // A total that is no amount is refused; one that is, supplies the tax as well.
    ui<QTableView>("tableWidget")->selectRow(0);
    m_ui->answers = {QString("张三"), QString("赵六"), QString("补记"), QString("一百")};
    QTest::mouseClick(ui<QPushButton>("correct"), Qt::LeftButton);
    QCOMPARE(m_ui->notices.lastText(), ClaimSave::kPaidNotAmount);
    QCOMPARE(withTax(), QString());
    ui<QTableView>("tableWidget")->selectRow(0);
    m_ui->answers = {QString("张三"), QString("赵六"), QString("补记"), QString("113.00")};
    QTest::mouseClick(ui<QPushButton>("correct"), Qt::LeftButton);
    QTRY_VERIFY(!m_window->searching());
    QCOMPARE(withTax(), QStringLiteral("113.00"));
    QCOMPARE(ledger().logOf("033001900211", "00012345").back().newValues,
             QStringLiteral("不含税金额：100.00；税额：13.00；价税合计：113.00"));
    // Known now: not asked again.
    ui<QTableView>("tableWidget")->selectRow(0);
    m_ui->questions.clear();
    m_ui->answers = {QString("张三"), QString("赵六"), QString("补记")};
    QTest::mouseClick(ui<QPushButton>("correct"), Qt::LeftButton);
    QCOMPARE(m_ui->questions.size(), size_t(3));
}

// The invoices of one claim number, selected together: one set of questions
// corrects them all in one write; what was not changed stays each one's own.
void TestHistoryWindow::correctsAClaimNumberAtOnce()
{
    std::vector<Ledger::NewClaim> trip;
    for (const char* number : {"20000001", "20000002", "20000003"}) {
        Ledger::Claim c = claim("033001900211", number, "20230105", QStringLiteral("王强"));
        c.remark = QStringLiteral("车票 ") + QLatin1String(number);
        trip.push_back({c, std::nullopt});
    }
    const Ledger::BatchOutcome stored = ledger().insertClaimsOnce(trip, true);
    QVERIFY(stored.stored());
    m_window =
        std::make_unique<InfoSqlWindow>(ledger(), m_ui->seams(), InfoSqlWindow::Options{true});
    m_window->openHistory();
    ui<QLineEdit>("lineEditClaimNo")->setText(stored.claimNo);
    search();
    QCOMPARE(model()->rowCount(), 3);
    auto* table = ui<QTableView>("tableWidget");
    table->setFocus();
    table->selectAll();

    // 撤销报销 takes one at a time: its reason is that claim's own.
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(m_window->statusText(), InfoSqlWindow::kOneAtATime);
    QVERIFY(m_ui->questions.empty());

    m_ui->answers = {QString("王刚"), QString("李四"), QString("车票 20000001")};
    QTest::keyClick(table, Qt::Key_F2);
    QTRY_VERIFY(!m_window->searching());
    QCOMPARE(m_ui->questions.size(), size_t(3)); // once for the three
    QCOMPARE(m_ui->questions[0].title, QStringLiteral("修改报销信息（3 张发票）"));
    QCOMPARE(m_window->statusText(), QStringLiteral("已修改报销信息：3 张发票"));
    for (const char* number : {"20000001", "20000002", "20000003"}) {
        const auto rows = ledger().findClaimByInvoice("033001900211", QLatin1String(number));
        QCOMPARE(rows.at(0).claimant.text, QStringLiteral("王刚"));
        QCOMPARE(rows.at(0).remark.text, QStringLiteral("车票 ") + QLatin1String(number));
        QCOMPARE(ledger().logOf("033001900211", QLatin1String(number)).back().newValues,
                 QStringLiteral("报销人：王刚"));
    }
}

// 操作记录 lists the selected claim's log; 显示已撤销 searches the revoked claims,
// which cannot be revoked again.
void TestHistoryWindow::logAndRevokedClaimsShown()
{
    const Ledger l = ledger();
    QVERIFY(l.insertClaimOnce(claim("066001900511", "31415926", "20230105")).empty());
    QCOMPARE(l.revokeClaim("066001900511", "31415926", QStringLiteral("误报")), 1);
    QVERIFY(l.insertClaimOnce(claim("066001900511", "31415926", "20230105", "王五")).empty());
    m_window =
        std::make_unique<InfoSqlWindow>(ledger(), m_ui->seams(), InfoSqlWindow::Options{true});
    m_window->openHistory();
    search();
    auto* table = ui<QTableView>("tableWidget");
    table->selectRow(0); // a claim stored before the log existed
    QTest::mouseClick(ui<QPushButton>("log"), Qt::LeftButton);
    QCOMPARE(m_window->statusText(), QStringLiteral("该发票没有操作记录"));
    table->selectRow(2);
    QCOMPARE(cell(2, 1), QStringLiteral("31415926"));
    QTest::mouseClick(ui<QPushButton>("log"), Qt::LeftButton);
    QCOMPARE(m_ui->notices.lastTitle(), QStringLiteral("操作记录"));
    const QStringList lines = m_ui->notices.lastText().split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].contains(QStringLiteral("  报销  新：报销人：张三")));
    QVERIFY(lines[1].contains(
        QStringLiteral("撤销报销  原：报销人：张三；核验人：李四；备注：  原因：误报")));
    QVERIFY(lines[2].contains(QStringLiteral("新：报销人：王五")));

    ui<QCheckBox>("showRevoked")->setChecked(true);
    search();
    QCOMPARE(m_window->results().rows(), 1);
    QCOMPARE(cell(0, 4), QStringLiteral("张三"));
    QVERIFY(!ui<QPushButton>("revoke")->isEnabled());
    QVERIFY(!ui<QPushButton>("correct")->isEnabled());
}

// 本月, 上月 and 今年 set the claim dates from the seams' today (2026-11-20)
// and search at once; 全部 widens both ranges, so that a claim with an issue
// date typed after today (the fourth) is found too.
void TestHistoryWindow::claimPeriods_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("rows");
    QTest::newRow("this month") << "thisMonth" << QDate(2026, 11, 1) << QDate(2026, 11, 20) << 1;
    QTest::newRow("last month") << "lastMonth" << QDate(2026, 10, 1) << QDate(2026, 10, 31) << 1;
    QTest::newRow("this year") << "thisYear" << QDate(2026, 1, 1) << QDate(2026, 11, 20) << 2;
    QTest::newRow("all") << "allClaims" << QDate(1752, 9, 14) << QDate(9999, 12, 31) << 4;
}

void TestHistoryWindow::claimPeriods()
{
    QFETCH(QString, button);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, rows);
    const Ledger l = ledger();
    for (const auto& [number, claimed] :
         {std::pair{"1", "20261120"}, std::pair{"2", "20261031"}, std::pair{"3", "20251231"}}) {
        Ledger::Claim c = claim("077001", number, "20210316");
        c.claimdate = QString::fromLatin1(claimed);
        l.insertClaim(c);
    }
    l.insertClaim(claim("077001", "4", "20621120")); // a typo for 20261120
    QTest::mouseClick(ui<QPushButton>(button.toLatin1().constData()), Qt::LeftButton);
    QTRY_VERIFY(!m_window->searching());
    QCOMPARE(ui<QDateEdit>("dateEditClainDateFrom")->date(), from);
    QCOMPARE(ui<QDateEdit>("dateEditClainDateTo")->date(), to);
    if (button == QLatin1String("allClaims")) {
        QCOMPARE(ui<QDateEdit>("dateEditFpDateFrom")->date(), from);
        QCOMPARE(ui<QDateEdit>("dateEditFpDateTo")->date(), to);
    }
    int found = 0;
    for (int r = 0; r < m_window->results().rows(); ++r)
        found += cell(r, 0) == QLatin1String("077001");
    QCOMPARE(found, rows);
}

// Without a mouse: Ctrl+3 sets this year and searches, F6 goes to the
// table's first row, its row keys act on it (Ctrl+L 操作记录, Delete 撤销报销
// where corrections are on), and Esc closes the window.
void TestHistoryWindow::keyboardReachesEverything()
{
    m_window =
        std::make_unique<InfoSqlWindow>(ledger(), m_ui->seams(), InfoSqlWindow::Options{true});
    m_window->openHistory();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Keys as the system delivers them, through the window: shortcuts included.
    QWindow* window = m_window->windowHandle();
    QTest::keyClick(window, Qt::Key_3, Qt::ControlModifier);
    // A button's key presses it as a click would show: a moment later.
    QTRY_COMPARE(ui<QDateEdit>("dateEditClainDateFrom")->date(), QDate(2026, 1, 1));
    QTRY_VERIFY(!m_window->searching());
    QVERIFY(ui<QPushButton>("thisYear")->toolTip().contains(QStringLiteral("Ctrl+3")));
    // Every claim of the fixture was claimed 2021-03-20: none this year.
    QTest::keyClick(window, Qt::Key_4, Qt::ControlModifier);
    QTRY_COMPARE(m_window->results().rows(), 3);
    QTRY_VERIFY(!m_window->searching());

    auto* table = ui<QTableView>("tableWidget");
    QTest::keyClick(window, Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), table);
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(m_window->statusText(), QStringLiteral("该发票没有操作记录")); // the fixture logs none
    m_ui->answers = {QStringLiteral("重复报销")};
    m_ui->notices.answers = {false}; // 取消
    QTest::keyClick(window, Qt::Key_Delete);
    QCOMPARE(m_ui->questions.size(), size_t(1));
    QCOMPARE(m_ui->questions[0].label, QStringLiteral("撤销原因（必填）："));
    QCOMPARE(ledger().search({{}, {}, {}, {}, "0", "9", "0", "9"}).size(), size_t(3));

    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
}

QTEST_MAIN(TestHistoryWindow)
#include "test_history_window.moc"
