#include "capture/capture_workflow.h"
#include "capture/invoice_form.h"
#include "capture/my_line_edit.h"
#include "capture/scan_window.h"
#include "ledger/compact_date.h"
#include "ledger/ledger.h"
#include "support/check_service_double.h"
#include "support/test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using testing_support::NoticeRecorder;

namespace {

const QString kPayload =
    QStringLiteral("01,10,033001900211,12345678,100.00,20210316,12345678901234567890,ABCD,");
const QString kTaxnum = QStringLiteral("91330106MA2H8K3L7Q");

} // namespace

class TestCaptureWorkflow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void scanWindowLayout();
    void newInvoiceReadyForClaim();
    void storedInvoiceShownAsClaimed();
    void otherBuyerRefused();
    void amountCancelAbandons();
    void rejectedPayloadSwallowed();
    void tabIgnored();
    void losingFocusCloses();
    void fullLoop();
    void newInvoiceAfterClaimedOneStartsClean();
    void ledgerFailureReported();

private:
    // Builds the windows with the check service at `port`.
    void build(quint16 port);
    void scan(const QString& payload);
    Ledger ledger() const { return Ledger(QStringLiteral("DB/m.db")); }

    std::unique_ptr<testing_support::WorkingFolder> m_folder;
    std::unique_ptr<FpInfoWindow> m_form;
    std::unique_ptr<SmWindow> m_scan;
    std::unique_ptr<CaptureWorkflow> m_workflow;
};

void TestCaptureWorkflow::init()
{
    m_folder = std::make_unique<testing_support::WorkingFolder>();
    ledger().create();
    build(testing_support::closedPort());
}

void TestCaptureWorkflow::cleanup()
{
    m_workflow.reset();
    m_scan.reset();
    m_form.reset();
    m_folder.reset();
}

void TestCaptureWorkflow::build(quint16 port)
{
    m_workflow.reset();
    m_scan.reset();
    m_form.reset();
    m_form = std::make_unique<FpInfoWindow>();
    m_scan = std::make_unique<SmWindow>(m_form.get());
    m_workflow = std::make_unique<CaptureWorkflow>(
        *m_form, *m_scan, ledger(),
        OnlineCheck(QStringLiteral("127.0.0.1"), port, &platform::showNotice), kTaxnum);
    connect(m_scan.get(), &SmWindow::payloadEntered, m_scan.get(), [this] { m_workflow->run(); });
    connect(m_form.get(), &FpInfoWindow::backToScan, m_scan.get(), &SmWindow::showWaiting);
    m_form->type = FpInfoWindow::ManualMode;
    m_scan->openScan();
}

void TestCaptureWorkflow::scan(const QString& payload)
{
    QTest::keyClicks(m_scan->lineEdit_sm, payload);
    QTest::keyClick(m_scan->lineEdit_sm, Qt::Key_Return);
}

void TestCaptureWorkflow::scanWindowLayout()
{
    QCOMPARE(m_scan->windowTitle(), QStringLiteral("扫描发票二维码"));
    QCOMPARE(m_scan->size(), QSize(400, 240));
    QVERIFY(!m_scan->parent());
    QCOMPARE(m_scan->smlabel1->text(), QStringLiteral("发票等待中。。。"));
    QCOMPARE(m_scan->smlabel1->geometry(), QRect(120, 50, 200, 80));
    QCOMPARE(m_scan->smlabel1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(m_scan->smlabel2->text(), QStringLiteral("请将发票的二维码对准扫码台，开始扫描"));
    QCOMPARE(m_scan->smlabel2->geometry(), QRect(80, 100, 240, 80));
    QCOMPARE(m_scan->lineEdit_sm->objectName(), QStringLiteral("lineEdit_sm"));
    QCOMPARE(m_scan->lineEdit_sm->geometry(), QRect(455, 30, 0, 21));
    QVERIFY(!m_scan->lineEdit_sm->testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(m_form->type, int(FpInfoWindow::ScanMode)); // set by opening
    QVERIFY(m_scan->isVisible());
}

void TestCaptureWorkflow::newInvoiceReadyForClaim()
{
    testing_support::CheckServiceDouble service(R"({"message":"查验成功","data":{}})");
    build(quint16(service.port));
    NoticeRecorder notices;
    scan(kPayload);

    QVERIFY(m_form->isVisible());
    QVERIFY(m_scan->lineEdit_sm->text().isEmpty());
    const QStringList expected = {"增值税电子普通发票", "033001900211",        "12345678", "100.00",
                                  "20210316",           "12345678901234567890"};
    for (int i = 0; i <= 5; ++i) {
        QCOMPARE(m_form->fieldText(i), expected[i]);
        QVERIFY(!m_form->infoLineEdit[i]->isEnabled());
    }
    for (int i = 9; i <= 12; ++i)
        QVERIFY(m_form->infoLineEdit[i]->isEnabled());
    QCOMPARE(m_form->fieldText(10), compact_date::today());
    QVERIFY(m_form->btnClaim->isEnabled());
    QVERIFY(m_form->FpStateLabel->text().isEmpty());
    QCOMPARE(service.seen().size(), size_t(1));
    QVERIFY(notices.notices.empty());
}

void TestCaptureWorkflow::storedInvoiceShownAsClaimed()
{
    testing_support::CheckServiceDouble service(R"({"message":"ok"})");
    build(quint16(service.port));
    ledger().insertClaim({"033001900211", "12345678", "100.00", "20210316", "x", "张三", "20210320",
                          "李四", "差旅"});
    scan(kPayload);

    QVERIFY(m_form->isVisible());
    QCOMPARE(m_form->fieldText(9), QStringLiteral("张三"));
    QCOMPARE(m_form->fieldText(10), QStringLiteral("20210320"));
    QCOMPARE(m_form->fieldText(11), QStringLiteral("李四"));
    QCOMPARE(m_form->fieldText(12), QStringLiteral("差旅"));
    for (int i = 9; i <= 12; ++i)
        QVERIFY(!m_form->infoLineEdit[i]->isEnabled());
    QVERIFY(!m_form->btnClaim->isEnabled());
    QCOMPARE(m_form->FpStateLabel->text(), QStringLiteral("提示信息：     已报销过的发票！"));
    QVERIFY(service.seen().empty());
}

void TestCaptureWorkflow::otherBuyerRefused()
{
    testing_support::CheckServiceDouble service(
        R"({"message":"ok","data":{"gfsbh_dzfp":"913300000000000000"}})");
    build(quint16(service.port));
    NoticeRecorder notices;
    scan(kPayload);

    QCOMPARE(notices.lastText(), QStringLiteral("当前发票信息非本企业发票请核对！"));
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_scan->isVisible());
    QVERIFY(ledger().findClaimDate("033001900211", "12345678").empty());
}

void TestCaptureWorkflow::amountCancelAbandons()
{
    testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"je_dzfp":"99.00"}})");
    build(quint16(service.port));
    NoticeRecorder notices;
    notices.answers = {false};
    m_form->show(); // an earlier invoice still on screen
    scan(kPayload);

    QCOMPARE(notices.notices.size(), size_t(1));
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_scan->isVisible());
}

void TestCaptureWorkflow::rejectedPayloadSwallowed()
{
    NoticeRecorder notices;
    scan(QStringLiteral("01,10,033001900211,12345678,100.00,20210316,1234"));
    QVERIFY(m_scan->lineEdit_sm->text().isEmpty());
    QVERIFY(!m_form->isVisible());
    QVERIFY(notices.notices.empty());
    for (int i = 0; i <= 9; ++i) // disabled before the payload was looked at
        QVERIFY(!m_form->infoLineEdit[i]->isEnabled());
    QVERIFY(m_form->infoLineEdit[10]->isEnabled());
}

void TestCaptureWorkflow::tabIgnored()
{
    QVERIFY(QTest::qWaitForWindowActive(m_scan.get()));
    QCOMPARE(QApplication::focusWidget(), m_scan->lineEdit_sm);
    QTest::keyClicks(m_scan->lineEdit_sm, QStringLiteral("01"));
    QTest::keyClick(m_scan->lineEdit_sm, Qt::Key_Tab);
    QCOMPARE(m_scan->lineEdit_sm->text(), QStringLiteral("01"));
    QCOMPARE(QApplication::focusWidget(), m_scan->lineEdit_sm);
    QVERIFY(m_scan->isVisible());
}

void TestCaptureWorkflow::losingFocusCloses()
{
    QSignalSpy missed(m_scan->lineEdit_sm, &MyLineEdit::misFocus_signal);
    QVERIFY(QTest::qWaitForWindowActive(m_scan.get()));
    QWidget other; // another window takes the focus, as the main window does when clicked
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(!m_scan->isVisible());
    QCOMPARE(missed.count(), 1);
    QCOMPARE(missed.at(0).at(0).toString(), QStringLiteral("MissFocus"));

    m_scan->showWaiting();
    QVERIFY(QTest::qWaitForWindowActive(m_scan.get()));
    QCOMPARE(QApplication::focusWidget(), m_scan->lineEdit_sm);
}

void TestCaptureWorkflow::fullLoop()
{
    NoticeRecorder notices;
    scan(kPayload);
    QVERIFY(m_form->isVisible());
    m_form->infoLineEdit[9]->setText(QStringLiteral("张三"));
    m_form->infoLineEdit[11]->setText(QStringLiteral("李四"));
    QTest::mouseClick(m_form->btnClaim, Qt::LeftButton);
    QCOMPARE(notices.lastText(), QStringLiteral("添加成功！"));
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_scan->isVisible());

    const auto rows = ledger().findClaimByInvoice("033001900211", "12345678");
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].claimant.text, QStringLiteral("张三"));
    QCOMPARE(rows[0].claimdate.text, compact_date::today());

    scan(kPayload);
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_form->FpStateLabel->text(), QStringLiteral("提示信息：     已报销过的发票！"));
    QCOMPARE(m_form->fieldText(9), QStringLiteral("张三"));
}

void TestCaptureWorkflow::newInvoiceAfterClaimedOneStartsClean()
{
    ledger().insertClaim({"033001900211", "12345678", "100.00", "20210316", "x", "张三", "20200101",
                          "李四", "差旅"});
    scan(kPayload);
    QCOMPARE(m_form->fieldText(9), QStringLiteral("张三"));
    m_form->hide();

    scan(QStringLiteral("01,10,033001900211,99999999,5,20210316,1,x,"));
    QVERIFY(m_form->isVisible());
    for (int i : {9, 11, 12}) {
        QVERIFY(m_form->fieldText(i).isEmpty());
        QVERIFY(m_form->infoLineEdit[i]->isEnabled());
    }
    QCOMPARE(m_form->fieldText(10), compact_date::today());
    QVERIFY(m_form->btnClaim->isEnabled());
}

void TestCaptureWorkflow::ledgerFailureReported()
{
    NoticeRecorder notices;
    QVERIFY(QFile::remove(QStringLiteral("DB/m.db")));
    scan(kPayload);
    QCOMPARE(notices.notices.size(), size_t(1));
    QVERIFY(notices.lastText().startsWith(QStringLiteral("数据库操作失败：")));
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_scan->isVisible());
}

QTEST_MAIN(TestCaptureWorkflow)
#include "test_capture_workflow.moc"
