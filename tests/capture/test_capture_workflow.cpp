#include "app/window_set.h"
#include "capture/batch_window.h"
#include "capture/capture_workflow.h"
#include "capture/invoice_form.h"
#include "capture/my_line_edit.h"
#include "capture/scan_window.h"
#include "invoice/invoice_types.h"
#include "ledger/compact_date.h"
#include "ledger/display_rule.h"
#include "ledger/ledger.h"
#include "platform/question_box.h"
#include "support/check_service_double.h"
#include "support/einvoice_files.h"
#include "support/invoice_pdf.h"
#include "support/sample_invoice.h"
#include "support/test_support.h"
#include "support/widgets.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QCryptographicHash>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using testing_support::claimButton;
using testing_support::formField;
using testing_support::formStatus;
using F = FpInfoWindow;

namespace {

const QString& kPayload = testing_support::kSamplePayload;

CostLists costLists()
{
    CostLists lists;
    lists.departments = QStringList{"销售部", "行政部"};
    lists.categories = {{"办公费", "6602.01"}, {"国内差旅费", "6601.02"}};
    return lists;
}

Ledger::SearchCriteria everything()
{
    return {{}, {}, {}, {}, "20000101", "20991231", "20000101", "20991231"};
}
const QString& kTaxnum = testing_support::kSampleTaxnum;

} // namespace

class TestCaptureWorkflow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void scanWindowLayout();
    void newInvoiceReadyForClaim_data();
    void newInvoiceReadyForClaim();
    void storedInvoiceShownAsClaimed();
    void otherBuyerRefused();
    void amountCancelAbandons();
    void amountAnsweredIsKept();
    void scanBehindAQuestionIsTaken_data();
    void scanBehindAQuestionIsTaken();
    void rejectedPayloadSaysWhy_data();
    void rejectedPayloadSaysWhy();
    void tabIgnored();
    void losingFocusCloses();
    void lateActivationOfAHiddenWindowKeepsWaiting();
    void fullLoop();
    void checkStateKeptWithTheClaim_data();
    void checkStateKeptWithTheClaim();
    void newInvoiceAfterClaimedOneStartsClean();
    void ledgerFailureReported();
    void keyboardLoop_data();
    void keyboardLoop();
    void focusWhenTheFormOpens();
    void enterInAFieldNeverSaves();
    void fullyDigitalInvoice();
    void slowCheckKeepsTheFormAnswering();
    void slowCheckAbandonedWithEscape();
    void invoiceFilesInOrder();
    void droppedFileWithoutCode();
    void threeFormsKeptWithTheirClaims();
    void fileOfAnotherBuyerAsksNoService_data();
    void fileOfAnotherBuyerAsksNoService();
    void ticketFileOffersItsTrip();
    void claimBookedToDepartmentAndCategory();
    void namesCompleteFromTheRegister();
    void severalFilesMakeABatch();
    void rememberedNamesAndQuietSaves();
    void openCancelledKeepsWaiting();
    void firstClaimAfterAStart_data();
    void firstClaimAfterAStart();

private:
    // Builds the program's windows, wired as the program wires them, with the
    // check service at `port`, and opens the scan window from the main window.
    void build(quint16 port, const InvoiceTypes& types = InvoiceTypes(),
               FormHabits habits = FormHabits(), const CostLists& costs = CostLists());
    void scan(const QString& payload);
    // Keys as the user types them: into whatever has the focus.
    void type(const QString& keys);
    QWidget* focused() const { return QApplication::focusWidget(); }
    Ledger ledger() const { return Ledger(m_folder->file(QStringLiteral("DB/m.db"))); }
    MyLineEdit* scanInput() const
    {
        return testing_support::child<MyLineEdit>(m_scan, QStringLiteral("lineEdit_sm"));
    }

    std::unique_ptr<testing_support::TempFolder> m_folder;
    std::unique_ptr<testing_support::ScriptedUi> m_ui;
    std::unique_ptr<WindowSet> m_windows;
    bool m_realQuestions = false; // the questions in the real box, not scripted
    FpInfoWindow* m_form = nullptr;
    SmWindow* m_scan = nullptr;
};

void TestCaptureWorkflow::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    ledger().create();
    m_ui = std::make_unique<testing_support::ScriptedUi>();
    build(testing_support::closedPort());
}

void TestCaptureWorkflow::cleanup()
{
    m_windows.reset();
    m_ui.reset();
    m_folder.reset();
}

void TestCaptureWorkflow::build(quint16 port, const InvoiceTypes& types, FormHabits habits,
                                const CostLists& costs)
{
    m_windows.reset();
    WindowSet::Config config{{},   {},      ledger(), m_ui->seams(), QStringLiteral("127.0.0.1"),
                             port, kTaxnum, types,    false};
    if (m_realQuestions) {
        const UiSeams::Notify scripted = config.seams.notify;
        config.seams.notify = [scripted](const platform::NoticeRequest& r) {
            return r.buttons == platform::NoticeButtons::Doubt ? question_box::ask(r) : scripted(r);
        };
    }
    config.habits = habits;
    config.costs = costs;
    m_windows = std::make_unique<WindowSet>(config);
    m_form = &m_windows->invoiceForm();
    m_scan = &m_windows->scanWindow();
    // 扫描发票 from the main window's first button.
    const auto actions =
        testing_support::child<QMenu>(&m_windows->mainWindow(), QStringLiteral("entryMenu"))
            ->actions();
    actions.at(0)->trigger();
    m_ui->notices.notices.clear();
}

// Scans, then waits for the check service's answer, if one was asked.
void TestCaptureWorkflow::scan(const QString& payload)
{
    QTest::keyClicks(scanInput(), payload);
    QTest::keyClick(scanInput(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!m_windows->capture().checking(), 12000);
}

void TestCaptureWorkflow::type(const QString& keys)
{
    for (const QChar c : keys) {
        QWidget* target = focused();
        QVERIFY(target);
        if (c == QLatin1Char('\n'))
            QTest::keyClick(target, Qt::Key_Return);
        else if (c == QLatin1Char('\r')) // the keypad's Enter
            QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        else if (c == QLatin1Char('\t'))
            QTest::keyClick(target, Qt::Key_Tab);
        else
            testing_support::typeText(target, QString(c));
    }
}

void TestCaptureWorkflow::scanWindowLayout()
{
    QCOMPARE(m_scan->windowTitle(), QStringLiteral("扫描发票二维码"));
    QCOMPARE(m_scan->size(), QSize(400, 240));
    QVERIFY(!m_scan->parent());
    const QLabel* smlabel1 = testing_support::child<QLabel>(m_scan, QStringLiteral("smlabel1"));
    const QLabel* smlabel2 = testing_support::child<QLabel>(m_scan, QStringLiteral("smlabel2"));
    QCOMPARE(smlabel1->text(), QStringLiteral("发票等待中。。。"));
    QCOMPARE(smlabel1->geometry(), QRect(120, 50, 200, 80));
    QCOMPARE(smlabel1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(smlabel2->text(), QStringLiteral("请将发票的二维码对准扫码台，开始扫描"));
    QCOMPARE(smlabel2->geometry(), QRect(80, 100, 240, 80));
    QCOMPARE(scanInput()->objectName(), QStringLiteral("lineEdit_sm"));
    QCOMPARE(scanInput()->geometry(), QRect(455, 30, 0, 21));
    QVERIFY(!scanInput()->testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(scanInput()->accessibleName(), QStringLiteral("扫描输入"));
    QCOMPARE(m_windows->capture().mode(), int(CaptureWorkflow::ScanMode)); // set by opening
    QVERIFY(m_scan->isVisible());
}

void TestCaptureWorkflow::newInvoiceReadyForClaim_data()
{
    QTest::addColumn<QString>("payload");
    QTest::newRow("trailing comma") << kPayload;
    // As several regions' issuers print the code.
    QTest::newRow("no trailing comma") << kPayload.chopped(1);
}

void TestCaptureWorkflow::newInvoiceReadyForClaim()
{
    QFETCH(QString, payload);
    testing_support::CheckServiceDouble service(R"({"message":"查验成功","data":{"fpztDm":"0"}})");
    build(quint16(service.port));
    auto& notices = m_ui->notices;
    scan(payload);

    QVERIFY(m_form->isVisible());
    QVERIFY(scanInput()->text().isEmpty());
    const QStringList expected = {"增值税电子普通发票", "033001900211",        "12345678", "100.00",
                                  "20210316",           "12345678901234567890"};
    for (int i = 0; i <= 5; ++i) {
        QCOMPARE(formField(m_form, i)->text(), expected[i]);
        QVERIFY(!formField(m_form, i)->isEnabled());
    }
    for (int i = 9; i <= 12; ++i)
        QVERIFY(formField(m_form, i)->isEnabled());
    QCOMPARE(formField(m_form, F::FieldClaimDate)->text(), testing_support::fixedCompactToday());
    QVERIFY(claimButton(m_form)->isEnabled());
    QVERIFY(formStatus(m_form)->text().isEmpty());
    QCOMPARE(service.seen().size(), size_t(1));
    QVERIFY(notices.notices.empty());
}

void TestCaptureWorkflow::storedInvoiceShownAsClaimed()
{
    testing_support::CheckServiceDouble service(R"({"message":"ok"})");
    build(quint16(service.port));
    ledger().insertClaim({"033001900211", "12345678", "100.00", "20210316", "x", "张三", "20210320",
                          "李四", "差旅", QString()});
    scan(kPayload);

    QVERIFY(m_form->isVisible());
    QCOMPARE(formField(m_form, F::FieldClaimant)->text(), QStringLiteral("张三"));
    QCOMPARE(formField(m_form, F::FieldClaimDate)->text(), QStringLiteral("20210320"));
    QCOMPARE(formField(m_form, F::FieldChecker)->text(), QStringLiteral("李四"));
    QCOMPARE(formField(m_form, F::FieldRemark)->text(), QStringLiteral("差旅"));
    for (int i = 9; i <= 12; ++i)
        QVERIFY(!formField(m_form, i)->isEnabled());
    QVERIFY(!claimButton(m_form)->isEnabled());
    QCOMPARE(formStatus(m_form)->text(), QStringLiteral("提示信息：     已报销过的发票！"));
    QVERIFY(service.seen().empty());
    // The clerk is stopped: a box Enter does not dismiss, naming when and who.
    QCOMPARE(m_ui->notices.texts(), QStringList{"该发票已于 2021-03-20 由 张三 完成报销！"});
    QCOMPARE(m_ui->notices.notices.back().buttons, platform::NoticeButtons::Acknowledge);
}

void TestCaptureWorkflow::otherBuyerRefused()
{
    testing_support::CheckServiceDouble service(
        R"({"message":"ok","data":{"gfsbh_dzfp":"913300000000000000"}})");
    build(quint16(service.port));
    auto& notices = m_ui->notices;
    scan(kPayload);

    QCOMPARE(
        notices.lastText(),
        QStringLiteral("当前发票信息非本企业发票请核对！\n购买方纳税人识别号：913300000000000000"));
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_scan->isVisible());
    QVERIFY(ledger().findClaimDate("033001900211", "12345678").empty());
}

void TestCaptureWorkflow::amountCancelAbandons()
{
    testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"je_dzfp":"99.00"}})");
    build(quint16(service.port));
    auto& notices = m_ui->notices;
    notices.answers = {false};
    m_form->show(); // an earlier invoice still on screen
    scan(kPayload);

    QCOMPARE(notices.notices.size(), size_t(1));
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_scan->isVisible());
}

// 确定 to the amount question: the claim is stored with the service's amount
// and a log row of the answer; the question named both amounts.
void TestCaptureWorkflow::amountAnsweredIsKept()
{
    testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"je_dzfp":"99.00"}})");
    build(quint16(service.port));
    auto& notices = m_ui->notices;
    notices.answers = {true};
    scan(kPayload);
    QCOMPARE(notices.notices.size(), size_t(1));
    QVERIFY(notices.lastText().endsWith(QStringLiteral("\n二维码金额：100.00，核验金额：99.00")));
    QVERIFY(m_form->isVisible());
    formField(m_form, F::FieldClaimant)->setText(QStringLiteral("张三"));
    // A scanned coded invoice: its 价税合计 typed, its tax follows.
    QVERIFY(formField(m_form, F::FieldTotal)->isEnabled());
    formField(m_form, F::FieldTotal)->setText(QStringLiteral("113.00"));
    m_form->saveFP();
    Ledger::SearchCriteria scanned = Ledger::SearchCriteria::everything();
    scanned.number = QStringLiteral("12345678");
    QCOMPARE(ledger().search(scanned).at(0)[Ledger::kTaxColumn].text, QStringLiteral("13.00"));
    const auto log = ledger().logOf("033001900211", "12345678");
    QCOMPARE(log.size(), size_t(2));
    QCOMPARE(log[1].action, Ledger::kDoubtAction);
    QCOMPARE(log[1].reason, QStringLiteral("金额存疑：二维码 100.00，核验 99.00，仍报销"));

    // The next invoice, with nothing doubted, carries no doubt of this one.
    notices.answers = {};
    service.setBody(R"({"message":"ok","data":{"je_dzfp":"100.00"}})");
    scan(QString(kPayload).replace(QStringLiteral("12345678,"), QStringLiteral("12345679,")));
    formField(m_form, F::FieldClaimant)->setText(QStringLiteral("张三"));
    m_form->saveFP();
    QCOMPARE(ledger().logOf("033001900211", "12345679").size(), size_t(1));
}

void TestCaptureWorkflow::scanBehindAQuestionIsTaken_data()
{
    QTest::addColumn<QString>("answer"); // how the question is closed
    QTest::addColumn<bool>("goOn");      // whether the first invoice's form stays
    QTest::newRow("Escape") << "Escape" << false;
    QTest::newRow("Enter") << "Enter" << false;
    QTest::newRow("取消 clicked") << "取消" << false;
    QTest::newRow("确定 clicked") << "确定" << true;
}

// A scan typed at a scanner's pace while the red-flag question is open
// answers nothing, and is taken once the question is closed, however it is:
// at once, or once the invoice the question was about is done with.
void TestCaptureWorkflow::scanBehindAQuestionIsTaken()
{
    QFETCH(QString, answer);
    QFETCH(bool, goOn);
    testing_support::CheckServiceDouble service(R"({"message":"ok"})");
    service.setBodyFor("12345678", R"({"message":"ok","data":{"message":"该发票已被红冲"}})");
    m_realQuestions = true;
    build(quint16(service.port));
    const QString next =
        QString(kPayload).replace(QStringLiteral("12345678,"), QStringLiteral("12345679,"));
    bool typedBehind = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || typedBehind)
            return;
        typedBehind = true;
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClicks(target, next, Qt::NoModifier, 2);
        QTest::keyClick(target, Qt::Key_Return);
        QVERIFY(box->isVisible()); // the scan answered nothing
        if (answer == QLatin1String("Escape") || answer == QLatin1String("Enter")) {
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box,
                            answer == QLatin1String("Escape") ? Qt::Key_Escape : Qt::Key_Return);
            return;
        }
        for (QAbstractButton* b : box->buttons())
            if (b->text() == answer)
                b->click();
    });
    poll.start();
    scan(kPayload);
    QTRY_VERIFY(typedBehind);
    poll.stop();
    if (goOn) {
        // The first invoice waits for its claim; the scan window says the next was received.
        QTRY_COMPARE(formField(m_form, F::FieldNumber)->text(), QStringLiteral("12345678"));
        QTRY_COMPARE(testing_support::child<QLabel>(m_scan, QStringLiteral("labelStatus"))->text(),
                     CaptureWorkflow::kScanReceived);
        QCOMPARE(formField(m_form, F::FieldNumber)->text(), QStringLiteral("12345678"));
        QCOMPARE(testing_support::formStatus(m_form)->text(), CaptureWorkflow::kScanReceived);
        QTest::mouseClick(testing_support::exitButton(m_form), Qt::LeftButton);
    }
    QTRY_COMPARE(formField(m_form, F::FieldNumber)->text(), QStringLiteral("12345679"));
    QTRY_VERIFY(m_form->isVisible() && !m_windows->capture().checking());
    QVERIFY(testing_support::claimButton(m_form)->isEnabled()); // the next invoice, ready to claim
}

void TestCaptureWorkflow::rejectedPayloadSaysWhy_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("status");
    QTest::newRow("garbled") << "01,10,033001900211,12345678,100.00,20210316,1234"
                             << "不是发票二维码";
    QTest::newRow("type not enabled") << "01,11,033001900211,12345678,100.00,20210316,1,A,"
                                      << "未启用的发票类型：11";
    QTest::newRow("a letter in the number") << "01,10,033001900211,1234567O,100.00,20210316,1,A,"
                                            << "不是发票二维码：发票号码含非数字字符";
    QTest::newRow("over 1,000 characters")
        << "01,10,033001900211,12345678,100.00,20210316,1,A," + QString(1000, QLatin1Char('9'))
        << "扫描内容超过1000个字符，不是发票二维码";
}

// Not taken, and said so under the scan window's input, without a box.
void TestCaptureWorkflow::rejectedPayloadSaysWhy()
{
    QFETCH(QString, payload);
    QFETCH(QString, status);
    auto& notices = m_ui->notices;
    scan(payload);
    QVERIFY(scanInput()->text().isEmpty());
    QVERIFY(!m_form->isVisible());
    QVERIFY(notices.notices.empty());
    const auto* line = testing_support::child<QLabel>(m_scan, QStringLiteral("labelStatus"));
    QCOMPARE(line->text(), status);
    QVERIFY(line->isVisible());
    for (int i = 0; i <= 9; ++i) // disabled before the payload was looked at
        QVERIFY(!formField(m_form, i)->isEnabled());
    QVERIFY(formField(m_form, F::FieldClaimDate)->isEnabled());
}

void TestCaptureWorkflow::tabIgnored()
{
    QVERIFY(QTest::qWaitForWindowActive(m_scan));
    QCOMPARE(QApplication::focusWidget(), scanInput());
    QTest::keyClicks(scanInput(), QStringLiteral("01"));
    QTest::keyClick(scanInput(), Qt::Key_Tab);
    QCOMPARE(scanInput()->text(), QStringLiteral("01"));
    QCOMPARE(QApplication::focusWidget(), scanInput());
    QVERIFY(m_scan->isVisible());
}

void TestCaptureWorkflow::losingFocusCloses()
{
    QSignalSpy missed(scanInput(), &MyLineEdit::misFocus_signal);
    QVERIFY(QTest::qWaitForWindowActive(m_scan));
    QWidget other; // another window takes the focus, as the main window does when clicked
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(!m_scan->isVisible());
    QCOMPARE(missed.count(), 1);
    QCOMPARE(missed.at(0).at(0).toString(), QStringLiteral("MissFocus"));

    m_scan->showWaiting();
    QVERIFY(QTest::qWaitForWindowActive(m_scan));
    QCOMPARE(QApplication::focusWidget(), scanInput());
}

// The form shown for a check and hidden again when the answer came at once:
// its activation, arriving late, must not close the scan window that came back.
void TestCaptureWorkflow::lateActivationOfAHiddenWindowKeepsWaiting()
{
    QVERIFY(QTest::qWaitForWindowActive(m_scan));
    QWidget gone;
    gone.show(); // its activation is queued, and delivered after it is hidden
    gone.activateWindow();
    gone.hide();
    QTest::qWait(50);
    QVERIFY(m_scan->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), scanInput());
}

void TestCaptureWorkflow::fullLoop()
{
    auto& notices = m_ui->notices;
    scan(kPayload);
    QVERIFY(m_form->isVisible());
    formField(m_form, F::FieldClaimant)->setText(QStringLiteral("张三"));
    formField(m_form, F::FieldChecker)->setText(QStringLiteral("李四"));
    QTest::mouseClick(claimButton(m_form), Qt::LeftButton);
    QCOMPARE(notices.lastText(), QStringLiteral("添加成功！"));
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_scan->isVisible());

    const auto rows = ledger().findClaimByInvoice("033001900211", "12345678");
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].claimant.text, QStringLiteral("张三"));
    QCOMPARE(rows[0].claimdate.text, testing_support::fixedCompactToday());

    scan(kPayload);
    QVERIFY(m_form->isVisible());
    // Stored while the service could not be reached: its state says so.
    QCOMPARE(formStatus(m_form)->text(),
             QStringLiteral("提示信息：     已报销过的发票！\n核验状态：未核验：无法连接核验服务"));
    QCOMPARE(formField(m_form, F::FieldClaimant)->text(), QStringLiteral("张三"));
}

void TestCaptureWorkflow::checkStateKeptWithTheClaim_data()
{
    QTest::addColumn<int>("status"); // 0: the service is down
    QTest::addColumn<QString>("unchecked");
    QTest::newRow("judged") << 200 << "";
    QTest::newRow("service down") << 0 << QStringLiteral("未核验：无法连接核验服务");
    QTest::newRow("error page") << 500
                                << QStringLiteral("未核验：核验服务应答异常（HTTP status 500）");
}

// An invoice the service did not judge says so on the form, and its claim
// keeps the state, where the history finds it.
void TestCaptureWorkflow::checkStateKeptWithTheClaim()
{
    QFETCH(int, status);
    QFETCH(QString, unchecked);
    testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"fpztDm":"0"}})");
    service.setStatus(std::max(status, 200));
    build(status == 0 ? testing_support::closedPort() : quint16(service.port));
    scan(kPayload);
    QVERIFY(m_form->isVisible());
    QCOMPARE(formStatus(m_form)->text(), unchecked);
    formField(m_form, F::FieldClaimant)->setText(QStringLiteral("张三"));
    QTest::mouseClick(claimButton(m_form), Qt::LeftButton);
    QCOMPARE(m_ui->notices.lastText(), QStringLiteral("添加成功！"));

    Ledger::SearchCriteria onlyUnchecked{{}, {}, {}, {}, "0", "9", "0", "9"};
    onlyUnchecked.uncheckedOnly = true;
    const auto rows = ledger().search(onlyUnchecked);
    QCOMPARE(rows.size(), size_t(unchecked.isEmpty() ? 0 : 1));
    if (!rows.empty())
        QCOMPARE(rows[0][Ledger::kUncheckedColumn].text, unchecked);
}

void TestCaptureWorkflow::newInvoiceAfterClaimedOneStartsClean()
{
    ledger().insertClaim({"033001900211", "12345678", "100.00", "20210316", "x", "张三", "20200101",
                          "李四", "差旅", QString()});
    scan(kPayload);
    QCOMPARE(formField(m_form, F::FieldClaimant)->text(), QStringLiteral("张三"));
    m_form->hide();

    scan(QStringLiteral("01,10,033001900211,99999999,5,20210316,1,x,"));
    QVERIFY(m_form->isVisible());
    for (int i : {9, 11, 12}) {
        QVERIFY(formField(m_form, i)->text().isEmpty());
        QVERIFY(formField(m_form, i)->isEnabled());
    }
    QCOMPARE(formField(m_form, F::FieldClaimDate)->text(), testing_support::fixedCompactToday());
    QVERIFY(claimButton(m_form)->isEnabled());
}

void TestCaptureWorkflow::ledgerFailureReported()
{
    auto& notices = m_ui->notices;
    QVERIFY(QFile::remove(ledger().path()));
    scan(kPayload);
    QCOMPARE(notices.notices.size(), size_t(1));
    QVERIFY(notices.lastText().startsWith(QStringLiteral("数据库操作失败：")));
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_scan->isVisible());
}

void TestCaptureWorkflow::keyboardLoop_data()
{
    // What the user types after each scan: \n is Enter, \r the keypad's Enter, \t is Tab.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("remark");
    QTest::newRow("Enter after each field") << QStringLiteral("张三\n李四\n差旅\n\n") << "差旅";
    QTest::newRow("remark left empty") << QStringLiteral("张三\n李四\n\n\n") << "";
    QTest::newRow("the keypad's Enter") << QStringLiteral("张三\r李四\r差旅\r\r") << "差旅";
    QTest::newRow("Tab between fields, Enter on the button")
        << QStringLiteral("张三\t李四\t差旅\t\n") << "差旅";
    QTest::newRow("Tab, then Space on the button")
        << QStringLiteral("张三\t李四\t差旅\t ") << "差旅";
}

// Scan, type, save, scan the next: every claim lands in its own columns.
void TestCaptureWorkflow::keyboardLoop()
{
    QFETCH(QString, keys);
    QFETCH(QString, remark);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(QTest::qWaitForWindowActive(m_scan));
        QCOMPARE(focused(), scanInput());
        const QString number = QStringLiteral("1000000%1").arg(i);
        type(QStringLiteral("01,10,033001900211,%1,100.00,20210316,12345678901234567890,A,\n")
                 .arg(number));
        QTRY_VERIFY(!m_windows->capture().checking());
        QVERIFY(m_form->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        type(keys);
        QCOMPARE(m_ui->notices.lastText(), QStringLiteral("添加成功！"));
        QTRY_VERIFY(!m_form->isVisible());

        const auto rows = ledger().findClaimByInvoice("033001900211", number);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].claimant.text, QStringLiteral("张三"));
        QCOMPARE(rows[0].claimdate.text, testing_support::fixedCompactToday());
        QCOMPARE(rows[0].chker.text, QStringLiteral("李四"));
        QCOMPARE(rows[0].remark.text, remark);
    }
    QCOMPARE(int(m_ui->notices.notices.size()), 3);
}

// The check runs beside the UI thread: the form shows the invoice meanwhile,
// a scan typed into it is refused with a notice, and the answer ends it.
void TestCaptureWorkflow::slowCheckKeepsTheFormAnswering()
{
    testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"fpztDm":"0"}})", 60);
    build(quint16(service.port));
    QTest::keyClicks(scanInput(), kPayload);
    QTest::keyClick(scanInput(), Qt::Key_Return);
    QVERIFY(m_windows->capture().checking());
    QVERIFY(m_form->isVisible());
    QCOMPARE(formStatus(m_form)->text(), QStringLiteral("正在联网核验…"));
    QVERIFY(!claimButton(m_form)->isEnabled());
    QCOMPARE(formField(m_form, F::FieldNumber)->text(), QStringLiteral("12345678"));
    QVERIFY(QTest::qWaitForWindowActive(m_form));

    type(QStringLiteral("01,10,033001900211,87654321,1.00,20210316,1,A,\n")); // a second scan
    QVERIFY(m_ui->notices.notices.empty()); // said on the form and the scan window, no box
    QCOMPARE(formStatus(m_form)->text(), QStringLiteral("正在核验上一张发票，请稍候"));
    QCOMPARE(testing_support::child<QLabel>(m_scan, QStringLiteral("labelStatus"))->text(),
             QStringLiteral("正在核验上一张发票，请稍候"));
    QVERIFY(m_form->isVisible()); // the Enter pressed no button
    QVERIFY(m_windows->capture().checking());

    QTRY_VERIFY_WITH_TIMEOUT(!m_windows->capture().checking(), 12000);
    QVERIFY(claimButton(m_form)->isEnabled());
    QVERIFY(formStatus(m_form)->text().isEmpty());
    QCOMPARE(focused(), formField(m_form, F::FieldClaimant));
    QCOMPARE(int(service.seen().size()), 1);
}

void TestCaptureWorkflow::slowCheckAbandonedWithEscape()
{
    testing_support::CheckServiceDouble service(
        R"({"message":"ok","data":{"gfsbh_dzfp":"91330100000000000X"}})", 60);
    build(quint16(service.port));
    QTest::keyClicks(scanInput(), kPayload);
    QTest::keyClick(scanInput(), Qt::Key_Return);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QTest::keyClick(focused(), Qt::Key_Escape);
    QVERIFY(!m_form->isVisible());
    QVERIFY(!m_windows->capture().checking());
    QTRY_VERIFY(m_scan->isVisible());
    // The answer, which names another buyer, arrives later and is dropped.
    QTest::qWait(3000);
    QVERIFY(m_ui->notices.notices.empty());
    QVERIFY(!m_form->isVisible());
}

void TestCaptureWorkflow::focusWhenTheFormOpens()
{
    scan(kPayload); // new: ready for a claim
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QCOMPARE(focused(), formField(m_form, F::FieldClaimant));
    m_form->exitForm();

    ledger().insertClaim(
        {"033001900211", "7", "1", "20210316", "x", "张三", "20210320", "李四", "", QString()});
    QVERIFY(QTest::qWaitForWindowActive(m_scan));
    scan(QStringLiteral("01,10,033001900211,7,1,20210316,x,A,")); // claimed before
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QCOMPARE(focused(), testing_support::exitButton(m_form));
    m_form->exitForm();

    // 手动录入 from the main window, which the user clicks: the scan window closes.
    QVERIFY(QTest::qWaitForWindowActive(m_scan));
    MainWindow& main = m_windows->mainWindow();
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    QTRY_VERIFY(!m_scan->isVisible());
    testing_support::child<QMenu>(&main, QStringLiteral("entryMenu"))->actions().at(1)->trigger();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QTRY_COMPARE(focused(), formField(m_form, F::FieldCode));
}

void TestCaptureWorkflow::enterInAFieldNeverSaves()
{
    scan(kPayload);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    type(QStringLiteral("张三\n"));
    QCOMPARE(focused(), formField(m_form, F::FieldChecker)); // the checker, not the claim date
    type(QStringLiteral("\n\n"));                            // past the empty checker and remark
    QCOMPARE(focused(), claimButton(m_form));
    QVERIFY(m_ui->notices.notices.empty());
    QVERIFY(ledger().findClaimDate("033001900211", "12345678").empty());
    QCOMPARE(formField(m_form, F::FieldClaimDate)->text(), testing_support::fixedCompactToday());
}

void TestCaptureWorkflow::fullyDigitalInvoice()
{
    const QString payload = QStringLiteral("01,32,,26612000001370829031,4099.00,20260710,,4D8B");
    // Without the setting it is dropped: type 32 is not enabled.
    scan(payload);
    QVERIFY(!m_form->isVisible());

    testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"fpztDm":"0"}})");
    build(quint16(service.port), InvoiceTypes::fromSetting("08,31,32", "user.ini"));
    QVERIFY(QTest::qWaitForWindowActive(m_scan));
    scan(payload);
    QVERIFY(m_form->isVisible());
    QCOMPARE(formField(m_form, F::FieldType)->text(), QStringLiteral("电子发票（普通发票）"));
    QVERIFY(formField(m_form, F::FieldCode)->text().isEmpty());
    QCOMPARE(formField(m_form, F::FieldNumber)->text(), QStringLiteral("26612000001370829031"));
    QCOMPARE(service.seen().size(), size_t(1));
    QCOMPARE(service.seen()[0].target,
             std::string("/check?fpdm=&fphm=26612000001370829031&date=20260710&code=&channel="));
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    type(QStringLiteral("张三\n李四\n\n\n"));
    QCOMPARE(m_ui->notices.lastText(), QStringLiteral("添加成功！"));
    const auto rows = ledger().findClaimByInvoice(QString(""), "26612000001370829031");
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].fpcode.kind, StoredValue::Kind::Text); // empty text, not NULL
    QCOMPARE(rows[0].claimant.text, QStringLiteral("张三"));

    // Again: shown as claimed, the service not asked.
    QVERIFY(QTest::qWaitForWindowActive(m_scan));
    scan(payload);
    QCOMPARE(formStatus(m_form)->text(), QStringLiteral("提示信息：     已报销过的发票！"));
    QCOMPARE(service.seen().size(), size_t(1));
}

// Ctrl+O in the scan window, one file chosen, two more queued while its form
// is open: the claims in that order, each after the form before was saved; a
// file without a code is named.
void TestCaptureWorkflow::invoiceFilesInOrder()
{
    testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"fpztDm":"0"}})");
    build(quint16(service.port), InvoiceTypes::fromSetting("32", "user.ini"));
    const QString first = m_folder->file(QStringLiteral("first.pdf"));
    const QString empty = m_folder->file(QStringLiteral("empty.pdf"));
    const QString second = m_folder->file(QStringLiteral("second.pdf"));
    testing_support::writeInvoicePdf(first, {kPayload});
    testing_support::writeInvoicePdf(empty, {QString()});
    testing_support::writeInvoicePdf(
        second, {QStringLiteral("01,32,,26612000001370829031,4099.00,20260710,,4D8B")});
    m_ui->openDialogs.answer = QStringList{first};

    QVERIFY(QTest::qWaitForWindowActive(m_scan));
    QTest::keySequence(m_scan, QKeySequence::Open);
    QCOMPARE(m_ui->openDialogs.requests.size(), size_t(1));
    QCOMPARE(m_ui->openDialogs.requests[0].caption, QStringLiteral("打开电子发票"));
    QCOMPARE(m_ui->openDialogs.requests[0].filter,
             QStringLiteral("电子发票 (*.pdf *.ofd *.xml *.png *.jpg *.jpeg)"));

    QTRY_VERIFY(m_form->isVisible()); // read beside the UI thread
    m_windows->capture().runFiles({empty, second});
    QCOMPARE(formField(m_form, F::FieldNumber)->text(), QStringLiteral("12345678"));
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QTRY_VERIFY(!m_windows->capture().checking());
    // The form says where in the file the invoice was read.
    QCOMPARE(formStatus(m_form)->text(), QStringLiteral("发票信息读自文件的二维码"));
    type(QStringLiteral("张三\n李四\n\n\n"));
    // The file without a code is named, and the next one follows.
    QTRY_COMPARE(
        m_ui->notices.texts(),
        (QStringList{"添加成功！", "未能从文件中读取发票二维码：empty.pdf，文件中没有二维码"}));
    QTRY_VERIFY(m_form->isVisible());
    QCOMPARE(formField(m_form, F::FieldNumber)->text(), QStringLiteral("26612000001370829031"));
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QTRY_VERIFY(!m_windows->capture().checking());
    // The offscreen platform keeps a hidden window as the focus window, so
    // showing it again activates nothing; a window system does.
    if (!QApplication::activeWindow())
        QApplication::setActiveWindow(m_form);
    QTRY_COMPARE(focused(), formField(m_form, F::FieldClaimant));
    type(QStringLiteral("王五\n赵六\n\n\n"));
    QCOMPARE(m_ui->notices.lastText(), QStringLiteral("添加成功！"));

    const auto all = ledger().search({{}, {}, {}, {}, "", "99999999", "", "99999999"});
    QCOMPARE(all.size(), size_t(2));
    QCOMPARE(all[0][1].text, QStringLiteral("12345678"));
    QCOMPARE(all[0][4].text, QStringLiteral("张三"));
    QCOMPARE(all[1][1].text, QStringLiteral("26612000001370829031"));
    QCOMPARE(all[1][4].text, QStringLiteral("王五"));
    QTRY_VERIFY(m_scan->isVisible());
}

void TestCaptureWorkflow::droppedFileWithoutCode()
{
    const QString path = m_folder->file(QStringLiteral("letter.pdf"));
    testing_support::writeInvoicePdf(path, {QStringLiteral("not an invoice")});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(m_folder->file("notes.txt"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_scan, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_scan, &drop);
    QTRY_VERIFY(!m_windows->capture().reading()); // read beside the UI thread
    QCOMPARE(m_ui->notices.texts(),
             QStringList{"未能从文件中读取发票二维码：letter.pdf，二维码不是可接受的发票信息"});
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_scan->isVisible());
}

// An XML, an OFD and a PDF one after the other: three claims, each with the
// file it was read from, byte for byte.
void TestCaptureWorkflow::threeFormsKeptWithTheirClaims()
{
    testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"fpztDm":"0"}})");
    build(quint16(service.port), InvoiceTypes::fromSetting("31,32", "user.ini"));
    const QString ofdPayload = QStringLiteral("01,32,,26612000001370829031,4099.00,20260710,,4D8B");
    const QString pdfPayload = QStringLiteral("01,32,,26612000001370829032,120.00,20260711,,4D8C");
    const QString xml = m_folder->file(QStringLiteral("发票.xml"));
    const QString ofd = m_folder->file(QStringLiteral("发票.ofd"));
    const QString pdf = m_folder->file(QStringLiteral("发票.pdf"));
    testing_support::writeBytes(xml, testing_support::XmlSample().bytes());
    testing_support::writeBytes(
        ofd, testing_support::zipArchive(
                 {{"OFD.xml", testing_support::ofdRoot({{"购买方纳税人识别号", kTaxnum}})},
                  {"Doc_0/Res/image_8.png",
                   testing_support::png(testing_support::qrImage(ofdPayload, 3))}}));
    testing_support::writeInvoicePdf(pdf, {pdfPayload});
    QVERIFY(QTest::qWaitForWindowActive(m_scan));
    m_windows->capture().runFiles({xml, ofd, pdf});
    const QStringList numbers{"24322000000489101796", "26612000001370829031",
                              "26612000001370829032"};
    // The XML gives the invoice's data, the OFD and the PDF its code.
    const QStringList readFrom{"文件数据", "二维码", "二维码"};
    for (int i = 0; i < numbers.size(); ++i) {
        QTRY_VERIFY(m_form->isVisible() && m_form->isEnabled() &&
                    formField(m_form, F::FieldNumber)->text() == numbers[i]);
        QTRY_VERIFY(!m_windows->capture().checking());
        QCOMPARE(formStatus(m_form)->text(), QStringLiteral("发票信息读自文件的") + readFrom[i]);
        if (!QApplication::activeWindow())
            QApplication::setActiveWindow(m_form);
        QTRY_COMPARE(focused(), formField(m_form, F::FieldClaimant));
        // The XML gives what was paid, shown closed; a fully digital QR
        // amount is the total, shown closed too; the tax is left to type.
        const QLineEdit* total = formField(m_form, F::FieldTotal);
        QCOMPARE(total->text(), QStringList({"20000.00", "4099.00", "120.00"})[i]);
        QVERIFY(!total->isEnabled());
        QCOMPARE(formField(m_form, F::FieldTax)->text(),
                 i == 0 ? QStringLiteral("2300.88") : QString());
        type(QStringLiteral("张三\n李四\n\n\n"));
        QCOMPARE(m_ui->notices.lastText(), QStringLiteral("添加成功！"));
    }
    QCOMPARE(service.seen().size(), size_t(3)); // each buyer ours, or not named: asked
    // Kept with each claim: the file's total, or a fully digital QR amount.
    QStringList paid;
    for (const Ledger::SearchRow& r : ledger().search(Ledger::SearchCriteria::everything()))
        paid << r[Ledger::kTaxColumn].text + "/" + r[Ledger::kWithTaxColumn].text;
    QCOMPARE(paid, (QStringList{"2300.88/20000.00", "/4099.00", "/120.00"}));

    const QStringList files{xml, ofd, pdf};
    for (int i = 0; i < 3; ++i) {
        const auto kept = ledger().findOriginal(QString(""), numbers[i]);
        QVERIFY(kept);
        QCOMPARE(kept->name, QFileInfo(files[i]).fileName());
        QFile original(files[i]);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(
            kept->sha256(),
            QString::fromLatin1(
                QCryptographicHash::hash(original.readAll(), QCryptographicHash::Sha256).toHex()));
    }
    QTRY_VERIFY(m_scan->isVisible());
}

// The file names another company as buyer: the not-own notice at once, the
// check service never asked, nothing stored.
void TestCaptureWorkflow::fileOfAnotherBuyerAsksNoService_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("number");
    testing_support::XmlSample other;
    other.buyerIdNum = QStringLiteral("91110000000000000X");
    QTest::newRow("another company's invoice") << "other.xml" << other.bytes() << other.number;
    // A ticket bought by a person names no company: never ours.
    testing_support::XbrlSample person = testing_support::railwaySample();
    person.drop("UnifiedSocialCreditCodeOfPurchaser");
    person.set("NameOfPurchaser", "张三");
    QTest::newRow("a ticket bought by a person")
        << "rai_issuer_1.xml" << person.bytes() << "24119000000012345678";
}

void TestCaptureWorkflow::fileOfAnotherBuyerAsksNoService()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, number);
    testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"fpztDm":"0"}})");
    build(quint16(service.port), InvoiceTypes::fromSetting("31,32,51", "user.ini"));
    const QString path = m_folder->file(name);
    testing_support::writeBytes(path, bytes);
    m_ui->openDialogs.answer = QStringList{path};

    QVERIFY(QTest::qWaitForWindowActive(m_scan));
    QTest::keySequence(m_scan, QKeySequence::Open);
    QTRY_COMPARE(m_ui->notices.texts(), QStringList{"当前发票信息非本企业发票请核对！"});
    QTRY_VERIFY(!m_windows->capture().reading());
    QVERIFY(!m_form->isVisible());
    QVERIFY(service.seen().empty());
    QVERIFY(ledger().findClaimByInvoice(QString(""), number).empty());
    QVERIFY(m_scan->isVisible());
}

// A railway ticket's file: the form names the type and offers the trip as
// the remark, stored with the claim.
void TestCaptureWorkflow::ticketFileOffersItsTrip()
{
    testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"fpztDm":"0"}})");
    // A ticket goes to the travel category where the settings name one.
    build(quint16(service.port), InvoiceTypes::fromSetting("51", "user.ini"), FormHabits(),
          costLists());
    testing_support::XbrlSample ticket = testing_support::railwaySample();
    ticket.set("UnifiedSocialCreditCodeOfPurchaser", kTaxnum);
    const QString path = m_folder->file(QStringLiteral("rai_issuer_1.xml"));
    testing_support::writeBytes(path, ticket.bytes());
    m_ui->openDialogs.answer = QStringList{path};

    QVERIFY(QTest::qWaitForWindowActive(m_scan));
    QTest::keySequence(m_scan, QKeySequence::Open);
    QTRY_VERIFY(m_form->isVisible());
    QTRY_VERIFY(!m_windows->capture().checking());
    QCOMPARE(formField(m_form, F::FieldType)->text(), QStringLiteral("电子发票（铁路电子客票）"));
    QCOMPARE(formField(m_form, F::FieldAmount)->text(), QStringLiteral("553.00"));
    QCOMPARE(formField(m_form, F::FieldRemark)->text(), QStringLiteral("G20 杭州东→北京南"));
    QCOMPARE(formStatus(m_form)->text(), QStringLiteral("发票信息读自文件的文件数据"));
    QCOMPARE(
        testing_support::child<QComboBox>(m_form, QStringLiteral("comboCategory"))->currentText(),
        QStringLiteral("国内差旅费"));
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    type(QStringLiteral("张三\n李四\n\n\n\n\n"));
    QTRY_COMPARE(m_ui->notices.texts(), QStringList{"添加成功！"});
    const auto stored = ledger().findClaimByInvoice(QString(""), "24119000000012345678");
    QCOMPARE(stored.size(), size_t(1));
    QCOMPARE(display::text(stored[0].remark, display::NullAs::Empty),
             QStringLiteral("G20 杭州东→北京南"));
    QCOMPARE(ledger().search(everything())[0][Ledger::kCategoryColumn].text,
             QStringLiteral("国内差旅费"));
}

// 部门 and 费用类别 after the remark, from the keyboard: a claim without the
// category the settings require is refused with the focus on it; chosen, the
// claim keeps both, and the next invoice offers them with the names.
void TestCaptureWorkflow::claimBookedToDepartmentAndCategory()
{
    testing_support::CheckServiceDouble service(R"({"message":"查验成功","data":{"fpztDm":"0"}})");
    CostLists costs = costLists();
    costs.requireCategory = true;
    build(quint16(service.port), InvoiceTypes(), FormHabits(), costs);
    scan(kPayload);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    auto* department = testing_support::child<QComboBox>(m_form, QStringLiteral("comboDepartment"));
    auto* category = testing_support::child<QComboBox>(m_form, QStringLiteral("comboCategory"));
    QVERIFY(department->isVisible() && category->isVisible());
    type(QStringLiteral("张三\n李四\n\n"));
    QCOMPARE(focused(), department);
    QTest::keyClick(department, Qt::Key_Down);
    type(QStringLiteral("\n\n\n")); // no category: 报销录入 refuses
    QCOMPARE(m_ui->notices.texts(), QStringList{CostLists::kCategoryMissing});
    QCOMPARE(focused(), category);
    QTest::keyClick(category, Qt::Key_Down);
    type(QStringLiteral("\n\n"));
    QTRY_COMPARE(m_ui->notices.texts(), (QStringList{CostLists::kCategoryMissing, "添加成功！"}));
    const auto rows = ledger().search(everything());
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0][Ledger::kDepartmentColumn].text, QStringLiteral("销售部"));
    QCOMPARE(rows[0][Ledger::kCategoryColumn].text, QStringLiteral("办公费"));

    scan(QString(kPayload).replace(QStringLiteral("12345678,"), QStringLiteral("12345679,")));
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QCOMPARE(department->currentText(), QStringLiteral("销售部"));
    QCOMPARE(category->currentText(), QStringLiteral("办公费"));
    QTest::keyClick(m_form, Qt::Key_Escape); // 退出

    // An invoice claimed already shows the booking its claim stored, not the
    // one the last claim left chosen; one the settings no longer list as well.
    Ledger::Claim earlier{"033001900211", "10000001", "100.00", "20210316", "x",
                          "王五",         "20210320", "",       "",         QString()};
    earlier.department = QStringLiteral("行政部");
    earlier.category = QStringLiteral("业务招待费");
    const Ledger::BatchOutcome stored = ledger().insertClaimsOnce({{earlier, std::nullopt}}, true);
    QVERIFY(stored.stored());
    // A re-check since found it 红冲: the state shown is the latest known.
    ledger().recordRecheck("033001900211", "10000001", Ledger::kStateReversed, QString());
    scan(QString(kPayload).replace(QStringLiteral("12345678,"), QStringLiteral("10000001,")));
    QTRY_COMPARE(formStatus(m_form)->text(),
                 QStringLiteral("提示信息：     已报销过的发票！\n报销单号：") + stored.claimNo +
                     QStringLiteral("　核验状态：红冲"));
    QCOMPARE(department->currentText(), QStringLiteral("行政部"));
    QCOMPARE(category->placeholderText(), QStringLiteral("业务招待费"));
    QVERIFY(!department->isEnabled() && !category->isEnabled());
    QTest::keyClick(m_form, Qt::Key_Escape);
    // The next new invoice starts from the offered booking again.
    scan(QString(kPayload).replace(QStringLiteral("12345678,"), QStringLiteral("12345670,")));
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QCOMPARE(department->currentText(), QStringLiteral("销售部"));
    QCOMPARE(category->currentText(), QStringLiteral("办公费"));
    QVERIFY(category->placeholderText().isEmpty());
}

// Several files chosen in the scan window open the batch, not a form each.
void TestCaptureWorkflow::severalFilesMakeABatch()
{
    const QString first = m_folder->file(QStringLiteral("first.pdf"));
    const QString second = m_folder->file(QStringLiteral("second.pdf"));
    testing_support::writeInvoicePdf(first, {kPayload});
    testing_support::writeInvoicePdf(second, {QString()});
    m_ui->openDialogs.answer = QStringList{first, second};
    QVERIFY(QTest::qWaitForWindowActive(m_scan));
    QTest::keySequence(m_scan, QKeySequence::Open);

    BatchWindow& batch = m_windows->batchWindow();
    QVERIFY(batch.isVisible());
    QCOMPARE(batch.windowTitle(), QStringLiteral("批量报销"));
    QCOMPARE(batch.batch().size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!batch.batch().checking(), 15000);
    QVERIFY(!m_form->isVisible());
}

// With confirm_saves = off and remembered names, each claim after the first
// is the scan and four keys: the names are offered, and the scan window
// counts the claims instead of a box.
void TestCaptureWorkflow::rememberedNamesAndQuietSaves()
{
    testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"fpztDm":"0"}})");
    build(quint16(service.port), InvoiceTypes(), {true, false});
    const auto* status = testing_support::child<QLabel>(m_scan, QStringLiteral("labelStatus"));
    const QStringList numbers{"12345678", "12345679", "12345680"};
    for (int i = 0; i < numbers.size(); ++i) {
        scan(QStringLiteral("01,10,033001900211,%1,100.00,20210316,1,A,").arg(numbers[i]));
        QVERIFY(m_form->isVisible());
        if (!QApplication::activeWindow())
            QApplication::setActiveWindow(m_form);
        QTRY_COMPARE(focused(), formField(m_form, F::FieldClaimant));
        if (i == 0) {
            type(QStringLiteral("张三\n李四\n\n\n"));
        } else {
            QCOMPARE(formField(m_form, F::FieldClaimant)->selectedText(), QStringLiteral("张三"));
            QCOMPARE(formField(m_form, F::FieldChecker)->text(), QStringLiteral("李四"));
            type(QStringLiteral("\n\n\n\n"));
        }
        QVERIFY(!m_form->isVisible());
        QCOMPARE(
            status->text(),
            QStringLiteral("已登记：%1 张三 100.00（本次第 %2 张）").arg(numbers[i]).arg(i + 1));
        const auto rows = ledger().findClaimByInvoice("033001900211", numbers[i]);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].chker.text, QStringLiteral("李四"));
    }
    QVERIFY(m_ui->notices.notices.empty());
    // A success is no warning: the line is in the window's own colour.
    QCOMPARE(status->palette().color(QPalette::WindowText),
             m_scan->palette().color(QPalette::WindowText));

    // Typed by hand, the last names are offered as a scan offers them, and
    // the claim is said in the form, which stays open for the next.
    m_windows->capture().enterManualMode();
    QCOMPARE(formField(m_form, F::FieldClaimant)->text(), QStringLiteral("张三"));
    QCOMPARE(formField(m_form, F::FieldChecker)->text(), QStringLiteral("李四"));
    const std::pair<int, const char*> typed[] = {
        {F::FieldCode, "033001900211"}, {F::FieldNumber, "12345681"},
        {F::FieldAmount, "100.00"},     {F::FieldIssueDate, "20210316"},
        {F::FieldClaimant, "张三"},     {F::FieldClaimDate, "20210320"}};
    for (const auto& [field, text] : typed)
        formField(m_form, field)->setText(QString::fromUtf8(text));
    m_form->saveFP();
    QVERIFY(m_ui->notices.notices.empty());
    QVERIFY(m_form->isVisible());
    const auto* formLine = testing_support::child<QLabel>(m_form, QStringLiteral("FpStateLabel"));
    QCOMPARE(formLine->text(), QStringLiteral("已登记：12345681 张三 100.00（本次第 4 张）"));
    QCOMPARE(formLine->palette().color(QPalette::WindowText),
             m_form->palette().color(QPalette::WindowText));
    QCOMPARE(ledger().findClaimByInvoice("033001900211", "12345681").size(), size_t(1));
}

// Ctrl+O, the dialog takes the focus, 取消: the scan window still waits and
// the next scan goes through it.
void TestCaptureWorkflow::openCancelledKeepsWaiting()
{
    QVERIFY(QTest::qWaitForWindowActive(m_scan));
    m_ui->openDialogs.whileOpen = [] {
        QDialog dialog; // stands for the system's file dialog
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
    };
    QTest::keySequence(m_scan, QKeySequence::Open);
    QCOMPARE(m_ui->openDialogs.requests.size(), size_t(1));
    QVERIFY(m_scan->isVisible());
    QTRY_COMPARE(focused(), static_cast<QWidget*>(scanInput()));
    scan(kPayload);
    QVERIFY(m_form->isVisible());
}

void TestCaptureWorkflow::firstClaimAfterAStart_data()
{
    QTest::addColumn<bool>("claimedBefore"); // by this user at this computer
    QTest::newRow("names of the last claim offered") << true;
    QTest::newRow("no names: refused, naming the claimant") << false;
}

// 报销人 and 核验人 complete from the names in the register, in the field
// itself, so Enter still goes on to the next field; a name just stored joins.
void TestCaptureWorkflow::namesCompleteFromTheRegister()
{
    for (const auto& [number, claimant] :
         {std::pair<const char*, const char*>{"12345670", "王五"}, {"12345671", "王五一"}})
        QVERIFY(
            ledger()
                .insertClaimOnce({"033001900211", number, "100.00", "20210316", "1",
                                  QString::fromUtf8(claimant), "20210320", "Zhao Liu", "", "10"})
                .empty());
    testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"fpztDm":"0"}})");
    build(quint16(service.port), InvoiceTypes(), {false, false}); // names not remembered
    scan(QStringLiteral("01,10,033001900211,12345678,100.00,20210316,1,A,"));
    QVERIFY(m_form->isVisible());
    QLineEdit* claimant = formField(m_form, F::FieldClaimant);
    QTRY_COMPARE(claimant->completer()->model()->rowCount(), 3);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    claimant->setFocus();
    // A name typed whole and Enter: that name, and on to the next field,
    // though a longer one begins with it.
    testing_support::typeText(claimant, QStringLiteral("王五"));
    QTRY_VERIFY(claimant->completer()->popup()->isVisible());
    QTest::keyClick(claimant->completer()->popup(), Qt::Key_Return);
    QCOMPARE(claimant->text(), QStringLiteral("王五"));
    QLineEdit* checker = formField(m_form, F::FieldChecker);
    QCOMPARE(QApplication::focusWidget(), checker);
    // Down and Enter take the offered name, in any case; Enter then goes on.
    QTest::keyClicks(checker, QStringLiteral("zh"));
    QTRY_VERIFY(checker->completer()->popup()->isVisible());
    QTest::keyClick(checker->completer()->popup(), Qt::Key_Down);
    QTest::keyClick(checker->completer()->popup(), Qt::Key_Return);
    QCOMPARE(checker->text(), QStringLiteral("Zhao Liu"));
    QTest::keyClick(checker, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), formField(m_form, F::FieldRemark));
    // A name just stored is offered from then on.
    claimant->setText(QStringLiteral("孙八"));
    QTest::mouseClick(claimButton(m_form), Qt::LeftButton); // stored quietly: no notice
    QCOMPARE(ledger().findClaimByInvoice("033001900211", "12345678").size(), size_t(1));
    QCOMPARE(claimant->completer()->model()->rowCount(), 4);
}

// Right after a start, scan and four Enters: the names of this user's last
// claim in the register are offered; with none, nothing is stored unnamed.
void TestCaptureWorkflow::firstClaimAfterAStart()
{
    QFETCH(bool, claimedBefore);
    if (claimedBefore)
        QVERIFY(ledger()
                    .insertClaimOnce({"033001900211", "12345670", "100.00", "20210316", "1", "张三",
                                      "20210320", "李四", "", "10"})
                    .empty());
    testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"fpztDm":"0"}})");
    build(quint16(service.port), InvoiceTypes(), {true, false}); // a new start
    scan(QStringLiteral("01,10,033001900211,12345678,100.00,20210316,1,A,"));
    QVERIFY(m_form->isVisible());
    if (!QApplication::activeWindow())
        QApplication::setActiveWindow(m_form);
    QTRY_COMPARE(focused(), formField(m_form, F::FieldClaimant));
    type(QStringLiteral("\n\n\n\n"));
    const auto rows = ledger().findClaimByInvoice("033001900211", "12345678");
    if (claimedBefore) {
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].claimant.text, QStringLiteral("张三"));
        QCOMPARE(rows[0].chker.text, QStringLiteral("李四"));
        return;
    }
    QVERIFY(rows.empty());
    QCOMPARE(m_ui->notices.texts().last(), QStringLiteral("提示信息：请填写报销人！"));
    QVERIFY(m_form->isVisible());
    QCOMPARE(focused(), formField(m_form, F::FieldClaimant));
}

QTEST_MAIN(TestCaptureWorkflow)
#include "test_capture_workflow.moc"
