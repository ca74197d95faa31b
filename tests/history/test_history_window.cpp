#include "history/history_window.h"
#include "history/result_model.h"
#include "ledger/compact_date.h"
#include "ledger/ledger.h"
#include "support/test_support.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <freexl.h>
#include <sqlite3.h>

#include <memory>

using testing_support::NoticeRecorder;
using testing_support::SaveDialogScript;

namespace {

Ledger::Claim claim(const QString& code, const QString& number, const QString& kpdate,
                    const QString& claimant = QStringLiteral("张三"))
{
    return {code,     number,     QStringLiteral("100"),  kpdate,   QStringLiteral("x"),
            claimant, "20210320", QStringLiteral("李四"), QString()};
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
    void searchShowsRowsByDisplayRule();
    void criteria_data();
    void criteria();
    void fewerRowsSecondTime();
    void noResultHidesTable();
    void reopenKeepsFromDates();
    void clearResetsCriteria();
    void searchFailureKeepsTable();
    void exportWritesTable();
    void exportCancelWritesNothing();
    void exportFailureKeepsOlderFile();

private:
    Ledger ledger() const { return Ledger(QStringLiteral("DB/m.db")); }
    void search() { QTest::mouseClick(m_window->sql, Qt::LeftButton); }
    QString cell(int r, int c) const { return m_window->model->text(r, c); }

    std::unique_ptr<testing_support::WorkingFolder> m_folder;
    std::unique_ptr<InfoSqlWindow> m_window;
};

void TestHistoryWindow::init()
{
    m_folder = std::make_unique<testing_support::WorkingFolder>();
    ledger().create();
    ledger().insertClaim(claim("033001900211", "00012345", "20210316"));
    ledger().insertClaim(claim("044001900311", "12_45", "20221201", QStringLiteral("王五")));
    ledger().insertClaim(claim("055001900411", "99999999", "20191231")); // issued before 2020
    m_window = std::make_unique<InfoSqlWindow>();
    m_window->openHistory();
}

void TestHistoryWindow::cleanup()
{
    m_window.reset();
    m_folder.reset();
}

void TestHistoryWindow::layout()
{
    InfoSqlWindow& w = *m_window;
    QCOMPARE(w.windowTitle(), QStringLiteral("历史信息查询"));
    QCOMPARE(w.geometry(), QRect(300, 100, 830, 500));
    QVERIFY(w.minimumSize() != w.maximumSize()); // resizable
    const struct
    {
        QWidget* widget;
        QRect geometry;
        const char* text;
    } expected[] = {
        {w.labelFpcode, {30, 20, 60, 20}, "发票代码："},
        {w.lineEditFpcode, {90, 20, 100, 20}, ""},
        {w.labelFpnum, {30, 50, 60, 20}, "发票号码："},
        {w.lineEditFpnum, {90, 50, 100, 20}, ""},
        {w.labelFpDateFrom, {210, 20, 60, 20}, "开票日期："},
        {w.dateEditFpDateFrom, {270, 20, 100, 20}, nullptr},
        {w.labelFpDateTo, {210, 50, 60, 20}, "      到："},
        {w.dateEditFpDateTo, {270, 50, 100, 20}, nullptr},
        {w.labelClainDateFrom, {390, 20, 60, 20}, "报销日期："},
        {w.dateEditClainDateFrom, {450, 20, 100, 20}, nullptr},
        {w.labelClainDateTo, {390, 50, 60, 20}, "      到："},
        {w.dateEditClainDateTo, {450, 50, 100, 20}, nullptr},
        {w.labelClaimant, {570, 20, 60, 20}, " 报销人："},
        {w.lineEditClaimant, {630, 20, 100, 20}, ""},
        {w.labelchkr, {570, 50, 60, 20}, " 核验人："},
        {w.lineEditchkr, {630, 50, 100, 20}, ""},
        {w.sql, {280, 80, 80, 25}, "查询"},
        {w.clear, {380, 80, 80, 25}, "清空条件"},
        {w.exportButton, {480, 80, 80, 25}, "导出"},
        {w.labelNoResult, {360, 150, 150, 30}, "没有找到匹配条件的记录"},
        {w.tableWidget, {20, 130, 800, 360}, nullptr},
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
    QCOMPARE(w.exportButton->objectName(), QStringLiteral("export"));
    QCOMPARE(w.tableWidget->objectName(), QStringLiteral("tableWidget"));
    QCOMPARE(w.dateEditFpDateFrom->date(), QDate(2020, 1, 1));
    QCOMPARE(w.dateEditClainDateFrom->date(), QDate(2020, 1, 1));
    QCOMPARE(w.dateEditFpDateTo->date(), QDate::currentDate());
    QCOMPARE(w.dateEditClainDateTo->date(), QDate::currentDate());
    QVERIFY(w.dateEditFpDateFrom->calendarPopup());
    QCOMPARE(w.tableWidget->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(w.tableWidget->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!w.tableWidget->isVisible());
    QVERIFY(!w.labelNoResult->isVisible());
    // The table lies over the label.
    const auto children = w.centralWidget()->children();
    QVERIFY(children.indexOf(w.tableWidget) > children.indexOf(w.labelNoResult));
}

void TestHistoryWindow::searchShowsRowsByDisplayRule()
{
    sqlite3* db = nullptr;
    sqlite3_open("DB/m.db", &db);
    sqlite3_exec(db, "update FpMain set remark=NULL", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    search();
    QVERIFY(m_window->tableWidget->isVisible());
    QCOMPARE(m_window->model->rowCount(), 2);
    for (int c = 0; c < 8; ++c)
        QCOMPARE(m_window->model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                 InfoSqlWindow::DataRowName[c]);
    QCOMPARE(InfoSqlWindow::DataRowName[2], QStringLiteral("未税金额"));
    const QStringList first = {"033001900211", "00012345", "100.0", "20210316",
                               "张三",         "20210320", "李四",  "None"};
    for (int c = 0; c < 8; ++c)
        QCOMPARE(cell(0, c), first[c]);
    QCOMPARE(m_window->model->data(m_window->model->index(0, 2), Qt::DisplayRole).toString(),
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
    QLineEdit* edit = field == "code"       ? m_window->lineEditFpcode
                      : field == "number"   ? m_window->lineEditFpnum
                      : field == "claimant" ? m_window->lineEditClaimant
                                            : m_window->lineEditchkr;
    edit->setText(text);
    search();
    QStringList found;
    for (int r = 0; r < m_window->model->rowCount(); ++r)
        found << cell(r, 0);
    QCOMPARE(found, codes);
    QCOMPARE(m_window->tableWidget->isVisible(), !codes.isEmpty());
    QCOMPARE(m_window->labelNoResult->isVisible(), codes.isEmpty());
}

void TestHistoryWindow::fewerRowsSecondTime()
{
    m_window->dateEditFpDateFrom->setDate(QDate(2019, 1, 1));
    search();
    QCOMPARE(m_window->model->rowCount(), 3);
    m_window->lineEditFpcode->setText(QStringLiteral("044"));
    search();
    QCOMPARE(m_window->model->rowCount(), 1);
    QCOMPARE(cell(0, 0), QStringLiteral("044001900311"));
}

void TestHistoryWindow::noResultHidesTable()
{
    search();
    QCOMPARE(m_window->model->rowCount(), 2);
    m_window->lineEditFpcode->setText(QStringLiteral("nothing"));
    search();
    QCOMPARE(m_window->model->rowCount(), 0);
    QVERIFY(!m_window->tableWidget->isVisible());
    QVERIFY(m_window->labelNoResult->isVisible());

    NoticeRecorder notices;
    SaveDialogScript dialog;
    dialog.answer = m_folder->file(QStringLiteral("empty.xls"));
    m_window->exportText();
    QString first;
    QCOMPARE(sheetRows(*dialog.answer, &first), 1);
    QCOMPARE(first, QStringLiteral("发票代码"));
}

void TestHistoryWindow::reopenKeepsFromDates()
{
    m_window->dateEditFpDateFrom->setDate(QDate(2019, 5, 1));
    m_window->dateEditClainDateFrom->setDate(QDate(2018, 5, 1));
    m_window->dateEditFpDateTo->setDate(QDate(2022, 1, 1));
    m_window->lineEditClaimant->setText(QStringLiteral("x"));
    search();
    m_window->close();
    QVERIFY(!m_window->isVisible());
    m_window->openHistory();
    QCOMPARE(m_window->dateEditFpDateFrom->date(), QDate(2019, 5, 1));
    QCOMPARE(m_window->dateEditClainDateFrom->date(), QDate(2018, 5, 1));
    QCOMPARE(m_window->dateEditFpDateTo->date(), QDate::currentDate());
    QVERIFY(m_window->lineEditClaimant->text().isEmpty());
    QVERIFY(!m_window->tableWidget->isVisible());
    QVERIFY(!m_window->labelNoResult->isVisible());
    QCOMPARE(m_window->model->rowCount(), 0);
}

void TestHistoryWindow::clearResetsCriteria()
{
    search();
    m_window->dateEditFpDateFrom->setDate(QDate(2019, 5, 1));
    m_window->dateEditClainDateTo->setDate(QDate(2021, 5, 1));
    m_window->lineEditFpnum->setText(QStringLiteral("1"));
    QTest::mouseClick(m_window->clear, Qt::LeftButton);
    QCOMPARE(m_window->dateEditFpDateFrom->date(), QDate(2020, 1, 1));
    QCOMPARE(m_window->dateEditClainDateTo->date(), QDate::currentDate());
    QVERIFY(m_window->lineEditFpnum->text().isEmpty());
    QCOMPARE(m_window->model->rowCount(), 2); // the table is not touched
    QVERIFY(m_window->tableWidget->isVisible());
}

void TestHistoryWindow::searchFailureKeepsTable()
{
    search();
    NoticeRecorder notices;
    QVERIFY(QFile::remove(QStringLiteral("DB/m.db")));
    m_window->lineEditFpcode->setText(QStringLiteral("nothing"));
    search();
    QCOMPARE(notices.notices.size(), size_t(1));
    QVERIFY(notices.lastText().startsWith(QStringLiteral("数据库操作失败：")));
    QCOMPARE(m_window->model->rowCount(), 2);
    QVERIFY(m_window->tableWidget->isVisible());
}

void TestHistoryWindow::exportWritesTable()
{
    search();
    NoticeRecorder notices;
    SaveDialogScript dialog;
    const QString path = m_folder->file(QStringLiteral("out.xls"));
    testing_support::writeFile(path, "an older export");
    dialog.answer = path;
    QTest::mouseClick(m_window->exportButton, Qt::LeftButton);

    QCOMPARE(dialog.requests.size(), size_t(1));
    QCOMPARE(dialog.requests[0].caption, QStringLiteral("数据导出"));
    QCOMPARE(dialog.requests[0].filter, QStringLiteral("xls Files (*.xls)"));
    QCOMPARE(dialog.requests[0].initialPath,
             QDir::toNativeSeparators(m_folder->path() + "/" + compact_date::today()));
    QCOMPARE(notices.lastTitle(), QStringLiteral("操作提示！"));
    QCOMPARE(notices.lastText(), QStringLiteral("查询结果已导出至：") + path);
    QVERIFY(notices.notices[0].topMost);
    QString first;
    QCOMPARE(sheetRows(path, &first), 3); // replaced the older file
}

void TestHistoryWindow::exportCancelWritesNothing()
{
    search();
    NoticeRecorder notices;
    SaveDialogScript dialog;
    const auto before = QDir(m_folder->path()).entryList(QDir::Files);
    m_window->exportText();
    QCOMPARE(dialog.requests.size(), size_t(1));
    QVERIFY(notices.notices.empty());
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), before);
}

void TestHistoryWindow::exportFailureKeepsOlderFile()
{
    search();
    NoticeRecorder notices;
    SaveDialogScript dialog;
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

QTEST_MAIN(TestHistoryWindow)
#include "test_history_window.moc"
