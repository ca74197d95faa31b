#include "capture/batch_sheet.h"
#include "capture/batch_window.h"
#include "capture/claim_batch.h"
#include "invoice/qr_payload.h"
#include "ledger/compact_date.h"
#include "ledger/display_rule.h"
#include "ledger/ledger.h"
#include "ledger/sqlite_connection.h"
#include "ledger/sqlite_statement.h"
#include "sheets/print_sheet.h"
#include "support/check_service_double.h"
#include "support/einvoice_files.h"
#include "support/invoice_pdf.h"
#include "support/sample_invoice.h"
#include "support/test_support.h"
#include "support/widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QtTest>

#include <freexl.h>

#include <memory>

using testing_support::child;

namespace {

const QString& kPaperPayload = testing_support::kSamplePayload; // 033001900211 12345678, 100.00
const QString& kTaxnum = testing_support::kSampleTaxnum;
const QString kNewPayload = QStringLiteral("01,32,,26612000001370829031,4099.00,20260710,,4D8B");
const QString kClaimedPayload = QStringLiteral("01,32,,26612000001370829032,120.00,20260711,,4D8C");

Ledger::Claim earlierClaim(const QString& code, const QString& number, const QString& claimant)
{
    return {code,      number,   QStringLiteral("120.00"),   QStringLiteral("20260711"),
            QString(), claimant, QStringLiteral("20261201"), QStringLiteral("赵六"),
            QString(), QString()};
}

} // namespace

class TestBatchWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void statusesOfAStack();
    void claimedFromTheKeyboard();
    void batchBookedOnce();
    void racingClaimStoresNothing();
    void claimNamesItsClaimant();
    void remarkedLinesAskOnce_data();
    void remarkedLinesAskOnce();
    void deleteRemovesLinesAndTheirRepeat();
    void repeatIsTheSameCodeAndNumber_data();
    void repeatIsTheSameCodeAndNumber();
    void exportEndsWithTheTotals();
    void namesOfferedFromTheRegister();
    void closingAsksWhileClaimableLinesWait_data();
    void closingAsksWhileClaimableLinesWait();
    void fitsTheScreenWithTheStatusInView();
    void mergedPdfGivesALinePerInvoice();

private:
    void build(const std::string& answer = R"({"message":"ok","data":{"fpztDm":"0"}})",
               const CostLists& costs = CostLists());
    // A stack: three new invoices (XML, PDF, a scanned paper one), one
    // already claimed, one twice, another company's and an unreadable file.
    void addStack();
    void waitForChecks() const { QTRY_VERIFY_WITH_TIMEOUT(!batch().checking(), 15000); }
    const ClaimBatch& batch() const { return m_window->batch(); }
    QStringList statuses() const;
    QString totals() const { return child<QLabel>(m_window.get(), "labelTotals")->text(); }
    QLineEdit* field(const char* name) const { return child<QLineEdit>(m_window.get(), name); }
    Ledger ledger() const { return Ledger(m_folder->file(QStringLiteral("DB/m.db"))); }
    QString writeFile(const QString& name, const QByteArray& bytes) const;
    QString writePdf(const QString& name, const QString& payload) const;

    std::unique_ptr<testing_support::TempFolder> m_folder;
    std::unique_ptr<testing_support::ScriptedUi> m_ui;
    std::unique_ptr<testing_support::CheckServiceDouble> m_service;
    std::unique_ptr<BatchWindow> m_window;
};

void TestBatchWindow::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    ledger().create();
    m_ui = std::make_unique<testing_support::ScriptedUi>();
}

void TestBatchWindow::cleanup()
{
    m_window.reset();
    m_service.reset();
    m_ui.reset();
    m_folder.reset();
}

void TestBatchWindow::build(const std::string& answer, const CostLists& costs)
{
    m_service = std::make_unique<testing_support::CheckServiceDouble>(answer);
    const InvoiceTypes types = InvoiceTypes::fromSetting("31,32", "user.ini");
    const OnlineCheck check(QStringLiteral("127.0.0.1"), quint16(m_service->port));
    m_window = std::make_unique<BatchWindow>(
        ledger(), CaptureDecision(ledger(), check, kTaxnum, types),
        InvoiceFile(QrPayload::rule(types)), types, m_ui->seams(), QString(), costs);
    m_window->openBatch();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

QString TestBatchWindow::writeFile(const QString& name, const QByteArray& bytes) const
{
    QString path = m_folder->file(name);
    testing_support::writeBytes(path, bytes);
    return path;
}

QString TestBatchWindow::writePdf(const QString& name, const QString& payload) const
{
    QString path = m_folder->file(name);
    testing_support::writeInvoicePdf(path, {payload});
    return path;
}

void TestBatchWindow::addStack()
{
    QVERIFY(ledger().insertClaimOnce(earlierClaim("", "26612000001370829032", "王五")).empty());
    testing_support::XmlSample other;
    other.number = QStringLiteral("24322000000489101799");
    other.buyerIdNum = QStringLiteral("91110000000000000X");
    m_window->addFiles({writeFile("a.xml", testing_support::XmlSample().bytes()),
                        writePdf("b.pdf", kNewPayload), writePdf("c.pdf", kClaimedPayload),
                        writePdf("d.pdf", kNewPayload), writeFile("e.xml", other.bytes()),
                        writePdf("f.pdf", QString())});
    QTest::keyClicks(field("lineEdit_scan"), kPaperPayload);
    QTest::keyClick(field("lineEdit_scan"), Qt::Key_Return);
    QTest::keyClicks(field("lineEdit_scan"), QStringLiteral("01,10,0330"));
    QTest::keyClick(field("lineEdit_scan"), Qt::Key_Return);
    waitForChecks();
}

QStringList TestBatchWindow::statuses() const
{
    auto* table = child<QTableWidget>(m_window.get(), "batchTable");
    QStringList s;
    for (int row = 0; row < table->rowCount(); ++row)
        s << table->item(row, BatchSheet::ColumnStatus)->text();
    return s;
}

// Each line gets the status a single claim would give it; the totals count
// the claimable ones, and the service is not asked for another company's file.
void TestBatchWindow::statusesOfAStack()
{
    build();
    addStack();
    QCOMPARE(statuses(), (QStringList{"可报销", "可报销", "已于 2026-12-01 报销（王五）",
                                      "本批次重复", "非本单位", "未能读取（文件中没有二维码）",
                                      "可报销", "未能读取（不是发票二维码）"}));
    QCOMPARE(totals(), QStringLiteral("共 8 张，可报销 3 张，二维码金额合计 24199.00 元"));
    auto* table = child<QTableWidget>(m_window.get(), "batchTable");
    QCOMPARE(table->item(0, BatchSheet::ColumnType)->text(),
             QStringLiteral("电子发票（增值税专用发票）"));
    QCOMPARE(table->item(6, BatchSheet::ColumnSource)->text(), QStringLiteral("扫描"));
    // Where in each file the invoice was read: its code, or the file's data.
    QCOMPARE(table->item(0, BatchSheet::ColumnSource)->text(), QStringLiteral("a.xml（文件数据）"));
    QCOMPARE(table->item(1, BatchSheet::ColumnSource)->text(), QStringLiteral("b.pdf（二维码）"));
    QCOMPARE(table->item(5, BatchSheet::ColumnSource)->text(), QStringLiteral("f.pdf"));
    for (const auto& seen : m_service->seen())
        QVERIFY(seen.params.find("fphm")->second != "24322000000489101799");
    QVERIFY(m_ui->notices.notices.empty()); // nothing asked while checking
}

// A PDF into which its owner merged three blockchain invoices: a line each,
// named by its page, claimed under its own code with the whole file kept.
void TestBatchWindow::mergedPdfGivesALinePerInvoice()
{
    build();
    const QString path = m_folder->file(QStringLiteral("三张.pdf"));
    testing_support::writeInvoicePdfPages(path, {testing_support::blockchainPage("29554063"),
                                                 testing_support::blockchainPage("29554064"),
                                                 testing_support::blockchainPage("29554065")});
    m_window->addFiles({path});
    waitForChecks();
    QCOMPARE(statuses(), (QStringList{"可报销", "可报销", "可报销"}));
    auto* table = child<QTableWidget>(m_window.get(), "batchTable");
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(table->item(row, BatchSheet::ColumnSource)->text(),
                 QStringLiteral("三张.pdf（第 %1 页）（文字层）").arg(row + 1));
        QCOMPARE(table->item(row, BatchSheet::ColumnType)->text(),
                 QStringLiteral("深圳电子普通发票"));
    }
    testing_support::typeText(field("lineEdit_claimant"), QStringLiteral("张三"));
    QTest::mouseClick(child<QPushButton>(m_window.get(), "claimAll"), Qt::LeftButton);
    QVERIFY2(m_ui->notices.lastText().startsWith(QStringLiteral("已报销 3 张")),
             qPrintable(m_ui->notices.lastText()));
    for (const char* number : {"29554063", "29554064", "29554065"}) {
        const auto original = ledger().findOriginal("144032209110", QLatin1String(number));
        QVERIFY(original && original->name == QStringLiteral("三张.pdf"));
    }
    const auto rows = ledger().search(Ledger::SearchCriteria::everything());
    QCOMPARE(rows.at(0)[Ledger::kTypeColumn].text, QStringLiteral("深圳电子普通发票"));
    QCOMPARE(rows.at(0)[Ledger::kWithTaxColumn].text, QStringLiteral("295.50"));
    // Each keeps the verification link its code holds.
    SqliteConnection db(ledger().path(), SqliteConnection::Mode::OpenExisting);
    SqliteStatement link(db, "select link from FpClaimInfo where fpnum = '29554064'");
    QVERIFY(link.step());
    QVERIFY2(link.column(0).text.startsWith(
                 QStringLiteral("https://bcfp.shenzhen.chinatax.gov.cn/verify/scan?")) &&
                 link.column(0).text.contains(QStringLiteral("bill_num=29554064")),
             qPrintable(link.column(0).text));
}

// Scan, Tab to the three fields, Enter on 全部报销: the claimable lines are
// stored with the batch's names and today's date, the files with them.
void TestBatchWindow::claimedFromTheKeyboard()
{
    build();
    addStack();
    QTest::keyClick(field("lineEdit_scan"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field("lineEdit_claimant"));
    testing_support::typeText(field("lineEdit_claimant"), QStringLiteral("张三"));
    QTest::keyClick(field("lineEdit_claimant"), Qt::Key_Tab);
    testing_support::typeText(field("lineEdit_chker"), QStringLiteral("李四"));
    QTest::keyClick(field("lineEdit_chker"), Qt::Key_Return); // Enter goes on as Tab does
    testing_support::typeText(field("lineEdit_remark"), QStringLiteral("出差"));
    QTest::keyClick(field("lineEdit_remark"), Qt::Key_Tab);
    auto* claim = child<QPushButton>(m_window.get(), "claimAll");
    QCOMPARE(QApplication::focusWidget(), claim);
    QTest::keyClick(claim, Qt::Key_Return);

    // One claim number of the day for the batch, found again by the history's search.
    const QString claimNo = compact_date::of(QDate::currentDate()) + QStringLiteral("-001");
    QCOMPARE(m_ui->notices.lastText(),
             QStringLiteral("已报销 3 张，二维码金额合计 24199.00 元，报销单号 ") + claimNo);
    QCOMPARE(totals(),
             QStringLiteral("共 8 张，已报销 3 张，二维码金额合计 24199.00 元，报销单号 ") +
                 claimNo);
    Ledger::SearchCriteria byNumber{{}, {}, {}, {}, "0", "9", "0", "9"};
    byNumber.claimNo = claimNo;
    QCOMPARE(ledger().search(byNumber).size(), size_t(3));
    // The cover sheet names the claim: its number, who claims it and what
    // it is booked to, and the total in words; its file is named by the number.
    const BatchSheet sheet(m_window->batch(), m_window->sheetNames());
    QStringList tail;
    for (int row = sheet.rows() - 3; row < sheet.rows(); ++row)
        tail << sheet.text(row, BatchSheet::ColumnType) + ":" +
                    sheet.text(row, BatchSheet::ColumnCode);
    QCOMPARE(tail, (QStringList{"合计（大写）:贰万肆仟壹佰玖拾玖元整", "报销单号:" + claimNo,
                                "报销人:张三"}));
    // Printed after the claim, the originals come from the register.
    QCOMPARE(m_window->claimOriginals().size(), size_t(2));
    m_ui->dialogs.answer = std::nullopt;
    m_window->exportBatch();
    QVERIFY(m_ui->dialogs.requests.back().initialPath.endsWith(claimNo));
    // The printed claim sheet: the claim number, the batch's names, the lines, the signatures.
    const QString printed = m_window->printedSheet();
    QVERIFY2(printed.contains(QStringLiteral("报销单号：") + claimNo +
                              QStringLiteral("　　报销人：张三　　核验人：李四　　备注：出差")),
             qPrintable(printed));
    QVERIFY(printed.contains(QStringLiteral("<td>24322000000489101796</td>")));
    QVERIFY(printed.contains(print_sheet::kSignatures));
    QCOMPARE(statuses().count(QStringLiteral("本批次已报销")), 3);
    QVERIFY(!claim->isEnabled());
    for (const auto& [code, number] : {std::pair<QString, QString>{"", "24322000000489101796"},
                                       {"", "26612000001370829031"},
                                       {"033001900211", "12345678"}}) {
        const auto stored = ledger().findClaimByInvoice(code, number);
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(display::text(stored[0].claimant, display::NullAs::Empty), QStringLiteral("张三"));
        QCOMPARE(display::text(stored[0].chker, display::NullAs::Empty), QStringLiteral("李四"));
        QCOMPARE(display::text(stored[0].remark, display::NullAs::Empty), QStringLiteral("出差"));
        QCOMPARE(display::text(stored[0].claimdate, display::NullAs::Empty),
                 testing_support::fixedCompactToday());
    }
    QCOMPARE(ledger().findOriginal("", "24322000000489101796")->name, QStringLiteral("a.xml"));
    QCOMPARE(ledger().findOriginal("", "26612000001370829031")->name, QStringLiteral("b.pdf"));
    QVERIFY(!ledger().findOriginal("033001900211", "12345678")); // scanned: no file

    // The next scan starts the next batch.
    QTest::keyClicks(field("lineEdit_scan"), kClaimedPayload);
    QTest::keyClick(field("lineEdit_scan"), Qt::Key_Return);
    QCOMPARE(batch().size(), 1);
}

// 部门 and 费用类别 once for the batch, from the keyboard after the remark:
// every claim of it is booked to them.
void TestBatchWindow::batchBookedOnce()
{
    CostLists costs;
    costs.departments = QStringList{"行政部", "销售部"};
    costs.categories = {{"办公费", "6602"}, {"差旅费", "6601"}};
    build(R"({"message":"ok","data":{"fpztDm":"0"}})", costs);
    addStack();
    QTest::keyClick(field("lineEdit_scan"), Qt::Key_Tab);
    testing_support::typeText(field("lineEdit_claimant"), QStringLiteral("张三"));
    QTest::keyClick(field("lineEdit_claimant"), Qt::Key_Return);
    QTest::keyClick(field("lineEdit_chker"), Qt::Key_Return);
    QTest::keyClick(field("lineEdit_remark"), Qt::Key_Return);
    auto* department = child<QComboBox>(m_window.get(), "comboDepartment");
    auto* category = child<QComboBox>(m_window.get(), "comboCategory");
    QCOMPARE(QApplication::focusWidget(), department);
    QTest::keyClick(department, Qt::Key_Down);
    QTest::keyClick(department, Qt::Key_Down); // 销售部
    QTest::keyClick(department, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), category);
    QTest::keyClick(category, Qt::Key_Down);
    QTest::keyClick(category, Qt::Key_Down); // 差旅费
    QTest::keyClick(category, Qt::Key_Return);
    auto* claim = child<QPushButton>(m_window.get(), "claimAll");
    QCOMPARE(QApplication::focusWidget(), claim);
    QTest::keyClick(claim, Qt::Key_Return);
    QVERIFY2(m_ui->notices.lastText().startsWith(QStringLiteral("已报销 3 张")),
             qPrintable(m_ui->notices.lastText()));
    Ledger::SearchCriteria booked{{}, {}, {}, {}, "0", "9", "0", "9"};
    booked.department = QStringLiteral("销售部");
    booked.category = QStringLiteral("差旅费");
    QCOMPARE(ledger().search(booked).size(), size_t(3));

    // The next trip starts empty: nothing of this batch's person or booking
    // is filled in, so Enter, Enter books nothing to the wrong claimant.
    m_window->addPayload(kClaimedPayload);
    QCOMPARE(batch().size(), 1);
    for (const char* name : {"lineEdit_claimant", "lineEdit_chker", "lineEdit_remark"})
        QCOMPARE(field(name)->text(), QString());
    QCOMPARE(department->currentText(), QString());
    QCOMPARE(category->currentText(), QString());
}

// Another clerk claims one of the lines after it was checked: the batch
// stores nothing, says which, and marks that line.
void TestBatchWindow::racingClaimStoresNothing()
{
    build();
    m_window->addFiles({writePdf("b.pdf", kNewPayload), writePdf("c.pdf", kClaimedPayload)});
    m_window->addPayload(kPaperPayload);
    waitForChecks();
    QCOMPARE(statuses(), (QStringList{"可报销", "可报销", "可报销"}));

    QVERIFY(ledger().insertClaimOnce(earlierClaim("", "26612000001370829032", "王五")).empty());
    field("lineEdit_claimant")->setText(QStringLiteral("张三"));
    m_window->claimAll();

    QCOMPARE(m_ui->notices.lastText(),
             QStringLiteral("该发票已于20261201完成报销！\n本批次未报销任何发票。"));
    QCOMPARE(statuses(), (QStringList{"可报销", "已于 2026-12-01 报销（王五）", "可报销"}));
    QCOMPARE(
        ledger().search({{}, {}, {}, {}, "20000101", "20991231", "20000101", "20991231"}).size(),
        size_t(1));
    QVERIFY(!ledger().findOriginal("", "26612000001370829031"));
    QVERIFY(ledger().logOf("", "26612000001370829031").empty());
    QCOMPARE(totals(), QStringLiteral("共 3 张，可报销 2 张，二维码金额合计 4199.00 元"));
}

// 全部报销 with no claimant stores nothing and says which field is missing.
void TestBatchWindow::claimNamesItsClaimant()
{
    build();
    m_window->addPayload(kPaperPayload);
    waitForChecks();
    field("lineEdit_chker")->setText(QStringLiteral("李四"));
    m_window->claimAll();
    QCOMPARE(m_ui->notices.texts(), QStringList{"提示信息：请填写报销人！"});
    QVERIFY(ledger().findClaimByInvoice("033001900211", "12345678").empty());
    QCOMPARE(statuses(), QStringList{"可报销"});
}

void TestBatchWindow::remarkedLinesAskOnce_data()
{
    QTest::addColumn<QStringList>("payloads");
    QTest::addColumn<bool>("goOn");
    QTest::addColumn<QString>("answer"); // the check service's
    QTest::addColumn<QString>("status"); // of the first line
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("doubt"); // the start of the first line's doubt, logged once stored
    const QStringList two{kPaperPayload, kNewPayload};
    const QStringList one{kPaperPayload};
    const QString reversed =
        QStringLiteral(R"({"message":"ok","data":{"message":"该发票已被红冲"}})");
    const QString remarked = QStringLiteral("可报销（可能存在异常：该发票已被红冲）");
    const QString remarkQuestion =
        QStringLiteral("其中 %1 张发票核验时提示异常，是否仍要全部报销？");
    const QString reversedDoubt = QStringLiteral("核验存疑：该发票已被红冲");
    QTest::newRow("two lines, OK stores all")
        << two << true << reversed << remarked << remarkQuestion << reversedDoubt;
    QTest::newRow("two lines, Cancel stores none")
        << two << false << reversed << remarked << remarkQuestion << reversedDoubt;
    QTest::newRow("one line, OK stores it")
        << one << true << reversed << remarked << remarkQuestion << reversedDoubt;
    QTest::newRow("one line, Cancel stores none")
        << one << false << reversed << remarked << remarkQuestion << reversedDoubt;
    // Lines the service did not judge are asked about as well (取消 the default).
    const QString unjudged = QStringLiteral("the service's error page");
    const QString uncheckedQuestion =
        QStringLiteral("其中 %1 张发票未能联网核验，是否仍要全部报销？");
    QTest::newRow("unchecked lines, OK stores them")
        << two << true << unjudged << QStringLiteral("可报销（未核验）") << uncheckedQuestion
        << QStringLiteral("未核验：");
    QTest::newRow("unchecked lines, Cancel stores none")
        << two << false << unjudged << QStringLiteral("可报销（未核验）") << uncheckedQuestion
        << QStringLiteral("未核验：");
}

// An answer the single claim would ask about is asked once for the batch,
// however few lines it concerns.
void TestBatchWindow::remarkedLinesAskOnce()
{
    QFETCH(QStringList, payloads);
    QFETCH(bool, goOn);
    QFETCH(QString, answer);
    QFETCH(QString, status);
    QFETCH(QString, question);
    QFETCH(QString, doubt);
    build(answer.toStdString());
    for (const QString& payload : payloads)
        m_window->addPayload(payload);
    waitForChecks();
    QCOMPARE(statuses().first(), status);
    field("lineEdit_claimant")->setText(QStringLiteral("张三"));
    m_ui->notices.answers = {goOn};
    m_window->claimAll();
    QVERIFY(!m_ui->notices.texts().isEmpty());
    QCOMPARE(m_ui->notices.notices.front().buttons, platform::NoticeButtons::Doubt);
    QCOMPARE(m_ui->notices.texts().first(), question.arg(payloads.size()));
    QCOMPARE(ledger().findClaimByInvoice("033001900211", "12345678").size(), size_t(goOn));
    if (payloads.size() > 1)
        QCOMPARE(ledger().findClaimByInvoice("", "26612000001370829031").size(), size_t(goOn));
    // Claimed through the doubt on purpose: the log says so.
    const auto log = ledger().logOf("033001900211", "12345678");
    QCOMPARE(log.size(), size_t(goOn ? 2 : 0));
    if (goOn) {
        QCOMPARE(log[1].action, Ledger::kDoubtAction);
        QVERIFY2(log[1].reason.startsWith(doubt) && log[1].reason.endsWith(Ledger::kClaimedStill),
                 qPrintable(log[1].reason));
    }
}

// Delete removes the chosen line; the line that repeated it is its own again.
void TestBatchWindow::deleteRemovesLinesAndTheirRepeat()
{
    build();
    m_window->addPayload(kNewPayload);
    m_window->addPayload(kPaperPayload);
    m_window->addPayload(kNewPayload);
    waitForChecks();
    QCOMPARE(statuses(), (QStringList{"可报销", "可报销", "本批次重复"}));
    auto* table = child<QTableWidget>(m_window.get(), "batchTable");
    table->setFocus();
    table->selectRow(0);
    QTest::keyClick(table, Qt::Key_Delete);
    QCOMPARE(statuses(), (QStringList{"可报销", "可报销"}));
    QCOMPARE(table->item(1, BatchSheet::ColumnNumber)->text(),
             QStringLiteral("26612000001370829031"));
    QCOMPARE(totals(), QStringLiteral("共 2 张，可报销 2 张，二维码金额合计 4199.00 元"));
}

void TestBatchWindow::repeatIsTheSameCodeAndNumber_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("status");
    QString otherCode = kPaperPayload;
    otherCode.replace(QStringLiteral("033001900211"), QStringLiteral("033001900311"));
    QTest::newRow("the same invoice") << kPaperPayload << "本批次重复";
    QTest::newRow("the same number, another code") << otherCode << "可报销";
}

// An invoice is its code and number together: paper invoices of two codes
// may share an 8-digit number.
void TestBatchWindow::repeatIsTheSameCodeAndNumber()
{
    QFETCH(QString, second);
    QFETCH(QString, status);
    build();
    m_window->addPayload(kPaperPayload);
    m_window->addPayload(second);
    waitForChecks();
    QCOMPARE(statuses(), (QStringList{"可报销", status}));
}

// The workbook holds every line as text and the totals on its last row.
void TestBatchWindow::exportEndsWithTheTotals()
{
    build();
    addStack();
    m_ui->dialogs.answer = m_folder->file(QStringLiteral("batch.xls"));
    m_window->exportBatch();
    QCOMPARE(m_ui->notices.lastText(),
             QStringLiteral("批量报销清单已导出至：") + *m_ui->dialogs.answer);

    const void* h = nullptr;
    QCOMPARE(freexl_open(m_ui->dialogs.answer->toUtf8().constData(), &h), FREEXL_OK);
    freexl_select_active_worksheet(h, 0);
    unsigned int rows = 0;
    unsigned short columns = 0;
    freexl_worksheet_dimensions(h, &rows, &columns);
    // Captions, lines, a subtotal per type, totals, the total in words.
    QCOMPARE(int(rows), 1 + 8 + 3 + 1 + 1);
    const auto text = [h](unsigned int row, unsigned short column) {
        FreeXL_CellValue v;
        freexl_get_cell_value(h, row, column, &v);
        return v.type == FREEXL_CELL_SST_TEXT ? QString::fromUtf8(v.value.text_value)
                                              : QStringLiteral("<not text>");
    };
    QCOMPARE(text(0, 0), QStringLiteral("发票类型"));
    QCOMPARE(text(7, BatchSheet::ColumnCode), QStringLiteral("033001900211"));
    QCOMPARE(text(7, BatchSheet::ColumnAmount), QStringLiteral("100.00"));
    // The claimable lines by type, in the order the types first appear.
    const QStringList types{"电子发票（增值税专用发票）", "电子发票（普通发票）",
                            "增值税电子普通发票"};
    const QStringList amounts{"20000.00", "4099.00", "100.00"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(text(9 + i, BatchSheet::ColumnType), types[i]);
        QCOMPARE(text(9 + i, BatchSheet::ColumnNumber), QStringLiteral("小计"));
        QCOMPARE(text(9 + i, BatchSheet::ColumnAmount), amounts[i]);
        QCOMPARE(text(9 + i, BatchSheet::ColumnStatus), QStringLiteral("1 张"));
    }
    QCOMPARE(text(12, 0), QStringLiteral("合计"));
    QCOMPARE(text(12, BatchSheet::ColumnAmount), QStringLiteral("24199.00"));
    QCOMPARE(text(12, BatchSheet::ColumnStatus),
             QStringLiteral("共 8 张，可报销 3 张，二维码金额合计 24199.00 元"));
    QCOMPARE(text(13, BatchSheet::ColumnType), BatchSheet::kInWords);
    QCOMPARE(text(13, BatchSheet::ColumnCode), QStringLiteral("贰万肆仟壹佰玖拾玖元整"));
    freexl_close(h);
    // Printed, the claim's kept originals follow the sheet: the XML's page
    // of fields and the PDF's page; the scanned paper invoice has none.
    const auto originals = m_window->claimOriginals();
    QCOMPARE(originals.size(), size_t(2));
    QVERIFY(originals[0].fields.contains(QStringLiteral("发票号码：24322000000489101796")));
    QVERIFY(!originals[1].image.isNull());
    // Not yet claimed, the file is named by the day.
    QCOMPARE(m_ui->dialogs.requests.back().initialPath.right(8),
             compact_date::of(testing_support::fixedToday()));
}

// The batch's name fields offer the register's names; a name typed whole
// and Enter keeps that name and goes on, as without the list.
void TestBatchWindow::namesOfferedFromTheRegister()
{
    QVERIFY(ledger().insertClaimOnce(earlierClaim("", "26612000001370829032", "王五")).empty());
    QVERIFY(ledger().insertClaimOnce(earlierClaim("", "26612000001370829033", "王五一")).empty());
    build();
    QLineEdit* claimant = field("lineEdit_claimant");
    QTRY_VERIFY(claimant->completer()->model()->rowCount() >= 2);
    claimant->setFocus();
    testing_support::typeText(claimant, QStringLiteral("王五"));
    QTRY_VERIFY(claimant->completer()->popup()->isVisible());
    QTest::keyClick(claimant->completer()->popup(), Qt::Key_Return);
    QCOMPARE(claimant->text(), QStringLiteral("王五"));
    QCOMPARE(QApplication::focusWidget(), field("lineEdit_chker"));
}

void TestBatchWindow::closingAsksWhileClaimableLinesWait_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("closed, the batch dropped") << true;
    QTest::newRow("kept open") << false;
}

void TestBatchWindow::closingAsksWhileClaimableLinesWait()
{
    QFETCH(bool, goOn);
    build();
    m_window->addPayload(kPaperPayload);
    waitForChecks();
    m_ui->notices.answers = {goOn};
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QCOMPARE(m_ui->notices.lastText(),
             QStringLiteral("本批次还有 1 张可报销的发票未报销，确定关闭吗？"));
    QCOMPARE(m_window->isVisible(), !goOn);
    QCOMPARE(batch().size(), goOn ? 0 : 1);
    QVERIFY(ledger().findClaimByInvoice("033001900211", "12345678").empty());
}

// On a screen smaller than the window, and with a long file name (a
// trip's tickets, say), the window fits the free area and 状态 stays in view.
void TestBatchWindow::fitsTheScreenWithTheStatusInView()
{
    build();
    const QRect area = m_window->screen()->availableGeometry();
    QVERIFY2(area.contains(m_window->frameGeometry()),
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(m_window->frameGeometry().width())
                            .arg(m_window->frameGeometry().height())
                            .arg(area.width())
                            .arg(area.height())));
    const QString name =
        QStringLiteral("上海虹桥至北京南G12次二等座王强行程单上海虹桥至北京南G12次二等座"
                       "王强行程单上海虹桥至北京南.pdf");
    m_window->addFiles({writePdf(name, kNewPayload)});
    waitForChecks();
    auto* table = child<QTableWidget>(m_window.get(), "batchTable");
    const int status = table->columnViewportPosition(BatchSheet::ColumnStatus);
    QVERIFY2(status >= 0 && status + 40 < table->viewport()->width(),
             qPrintable(QString::number(status)));
    QCOMPARE(table->item(0, BatchSheet::ColumnSource)->toolTip(),
             table->item(0, BatchSheet::ColumnSource)->text()); // whole in the tooltip
}

QTEST_MAIN(TestBatchWindow)
#include "test_batch_window.moc"
