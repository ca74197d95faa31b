#include "capture/claim_save.h"
#include "capture/invoice_form.h"
#include "invoice/invoice_types.h"
#include "invoice/qr_payload.h"
#include "ledger/compact_date.h"
#include "ledger/display_rule.h"
#include "ledger/ledger.h"
#include "ledger/sqlite_connection.h"
#include "ledger/sqlite_statement.h"
#include "support/capture_harness.h"
#include "support/test_support.h"
#include "support/widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

using testing_support::claimButton;
using testing_support::exitButton;
using testing_support::formField;
using testing_support::formLabel;
using testing_support::formStatus;
using F = FpInfoWindow;

// The form as the program uses it: rendered and saved by its capture workflow.
class TestInvoiceForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout();
    void refusals_data();
    void refusals();
    void fullyDigitalSave_data();
    void fullyDigitalSave();
    void eightCharactersAccepted_data();
    void eightCharactersAccepted();
    void payloadInClaimFieldRefused_data();
    void payloadInClaimFieldRefused();
    void accessibleNames();
    void disabledTextLegible();
    void longTypeNameShowsItsStart();
    void duplicateNamesStoredClaimDate();
    void manualSaveKeepsFormOpen();
    void scanSaveHidesAndReturnsToScan();
    void taxFieldsNeverStored();
    void ledgerFailureKeepsFields();
    void typosAskBeforeSaving_data();
    void typosAskBeforeSaving();
    void manualEntryResetsDisabledClaimDate();
    void exitAndCloseInScanMode();
    void manualEntryKnowsTheType_data();
    void manualEntryKnowsTheType();

private:
    // The form and its workflow, accepting `types`.
    void build(const InvoiceTypes& types = InvoiceTypes());
    void fill(const QString& code, const QString& number);
    Ledger ledger() const { return Ledger(m_folder->file(QStringLiteral("DB/m.db"))); }

    std::unique_ptr<testing_support::TempFolder> m_folder;
    std::unique_ptr<testing_support::CaptureHarness> m_harness;
    testing_support::ScriptedUi* m_ui = nullptr;
    FpInfoWindow* m_form = nullptr;
    SmWindow* m_scan = nullptr;
    CaptureWorkflow* m_capture = nullptr;
};

void TestInvoiceForm::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    ledger().create();
    build();
}

void TestInvoiceForm::build(const InvoiceTypes& types)
{
    m_harness.reset();
    m_harness = std::make_unique<testing_support::CaptureHarness>(ledger(), types);
    m_ui = &m_harness->ui;
    m_form = &m_harness->form;
    m_scan = &m_harness->scan;
    m_capture = &m_harness->capture;
}

void TestInvoiceForm::cleanup()
{
    m_harness.reset();
    m_folder.reset();
}

void TestInvoiceForm::fill(const QString& code, const QString& number)
{
    m_capture->enterManualMode();
    formField(m_form, F::FieldCode)->setText(code);
    formField(m_form, F::FieldNumber)->setText(number);
    formField(m_form, F::FieldAmount)->setText(QStringLiteral("100"));
    formField(m_form, F::FieldIssueDate)->setText(QStringLiteral("20210316"));
    formField(m_form, F::FieldCheckCode)->setText(QStringLiteral("12345678901234567890"));
    formField(m_form, F::FieldClaimant)->setText(QStringLiteral("张三"));
    formField(m_form, F::FieldClaimDate)->setText(QStringLiteral("20210320"));
    formField(m_form, F::FieldChecker)->setText(QStringLiteral("李四"));
    formField(m_form, F::FieldRemark)->setText(QStringLiteral("备注"));
}

void TestInvoiceForm::layout()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("发票信息"));
    QCOMPARE(m_form->size(), QSize(360, 500));
    QCOMPARE(m_form->windowModality(), Qt::ApplicationModal);
    QCOMPARE(m_capture->mode(), 0);
    const QStringList captions = {"发票类型:", "发票代码:", "发票号码:", "发票金额:", "开票日期:",
                                  "校验码:",   "税率:",     "税额:",     "价税合计:", "报销人",
                                  "报销日期",  "核验人",    "备注"};
    for (int i = 0; i < FpInfoWindow::kFieldCount; ++i) {
        QCOMPARE(formLabel(m_form, i)->text(), captions[i]);
        QCOMPARE(formLabel(m_form, i)->geometry(), QRect(25, 25 + 30 * i, 80, 20));
        QCOMPARE(formField(m_form, i)->geometry(), QRect(110, 25 + 30 * i, 180, 20));
        QVERIFY(formField(m_form, i)->isEnabled());
        QCOMPARE(formField(m_form, i)->text(),
                 i == F::FieldClaimDate ? testing_support::fixedCompactToday() : QString());
    }
    QCOMPARE(testing_support::child<QLabel>(m_form, "FpStateLabel")->geometry(),
             QRect(20, 410, 320, 40));
    QCOMPARE(claimButton(m_form)->text(), QStringLiteral("报销录入"));
    QCOMPARE(claimButton(m_form)->geometry(), QRect(120, 450, 65, 30));
    QCOMPARE(exitButton(m_form)->text(), QStringLiteral("退出"));
    QCOMPARE(exitButton(m_form)->geometry(), QRect(210, 450, 50, 30));
}

void TestInvoiceForm::refusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("issueDate");
    QTest::addColumn<QString>("claimDate");
    QTest::addColumn<QString>("notice");
    const QString empty = QStringLiteral("发票代码和发票号码不允许为空！");
    // The refusal names the date that is wrong.
    const QString issue = QStringLiteral("提示信息：请正确填写开票日期，如：20210316");
    const QString claimed = QStringLiteral("提示信息：请正确填写报销日期，如：20210316");
    QTest::newRow("no number") << "033001"
                               << ""
                               << "20210316"
                               << "20210320" << empty;
    QTest::newRow("no code") << ""
                             << "0012"
                             << "20210316"
                             << "20210320" << empty;
    QTest::newRow("issue date of seven") << "1"
                                         << "2"
                                         << "2021031"
                                         << "20210320" << issue;
    QTest::newRow("claim date of nine") << "1"
                                        << "2"
                                        << "20210316"
                                        << "202103200" << claimed;
    QTest::newRow("empty claim date") << "1"
                                      << "2"
                                      << "20210316"
                                      << "" << claimed;
    const QString blanks = QStringLiteral("发票代码和发票号码首尾不能有空格！");
    const QString smiles = QStringLiteral("2021😀😀"); // six characters, eight UTF-16 units
    QTest::newRow("issue date of six characters beyond the BMP")
        << "1"
        << "2" << smiles << "20210320" << issue;
    QTest::newRow("claim date of six characters beyond the BMP") << "1"
                                                                 << "2"
                                                                 << "20210316" << smiles << claimed;
    QTest::newRow("code with a trailing blank") << "033001 "
                                                << "0012"
                                                << "20210316"
                                                << "20210320" << blanks;
    QTest::newRow("code with a leading blank") << " 033001"
                                               << "0012"
                                               << "20210316"
                                               << "20210320" << blanks;
    QTest::newRow("number with a trailing full-width blank")
        << "033001" << QStringLiteral("0012\u3000") << "20210316"
        << "20210320" << blanks;
    QTest::newRow("number with a leading tab") << "033001"
                                               << "\t0012"
                                               << "20210316"
                                               << "20210320" << blanks;
}

void TestInvoiceForm::refusals()
{
    QFETCH(QString, code);
    QFETCH(QString, number);
    QFETCH(QString, issueDate);
    QFETCH(QString, claimDate);
    QFETCH(QString, notice);
    auto& notices = m_ui->notices;
    fill(code, number);
    formField(m_form, F::FieldIssueDate)->setText(issueDate);
    formField(m_form, F::FieldClaimDate)->setText(claimDate);
    QTest::mouseClick(claimButton(m_form), Qt::LeftButton);

    QCOMPARE(notices.notices.size(), size_t(1));
    QCOMPARE(notices.lastTitle(), QStringLiteral("提示信息"));
    QCOMPARE(notices.lastText(), notice);
    QVERIFY(notices.notices[0].topMost);
    QVERIFY(ledger().search({{}, {}, {}, {}, "", "99999999", "", "99999999"}).empty());
    QCOMPARE(formField(m_form, F::FieldCode)->text(), code); // nothing emptied
    QCOMPARE(formField(m_form, F::FieldClaimant)->text(), QStringLiteral("张三"));
}

void TestInvoiceForm::fullyDigitalSave_data()
{
    QTest::addColumn<QString>("types"); // [Claims] types; empty: none
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("stored");
    const QString twenty = QStringLiteral("26612000001370829031");
    QTest::newRow("20 characters, enabled") << "08,31,32"
                                            << "" << twenty << true;
    QTest::newRow("20 characters, only 31") << "31"
                                            << "" << twenty << true;
    QTest::newRow("20 characters, not enabled") << ""
                                                << "" << twenty << false;
    QTest::newRow("20 characters, only 08") << "08"
                                            << "" << twenty << false;
    QTest::newRow("19 characters") << "32"
                                   << "" << twenty.left(19) << false;
    QTest::newRow("21 characters") << "32"
                                   << "" << twenty + "1" << false;
    QTest::newRow("20 UTF-16 units, 19 characters")
        << "32"
        << "" << QString(20, QChar(0x4E00)).replace(0, 2, QStringLiteral("𠀋")) << false;
    QTest::newRow("empty number") << "32"
                                  << "033001"
                                  << "" << false;
    QTest::newRow("both empty") << "32"
                                << ""
                                << "" << false;
}

void TestInvoiceForm::fullyDigitalSave()
{
    QFETCH(QString, types);
    QFETCH(QString, code);
    QFETCH(QString, number);
    QFETCH(bool, stored);
    build(types.isEmpty() ? InvoiceTypes() : InvoiceTypes::fromSetting(types, "user.ini"));
    fill(code, number);
    m_form->saveFP();
    QCOMPARE(m_ui->notices.lastText(), stored ? QStringLiteral("添加成功！")
                                              : QStringLiteral("发票代码和发票号码不允许为空！"));
    QCOMPARE(ledger().findClaimDate(code, number).size(), size_t(stored ? 1 : 0));
}

void TestInvoiceForm::eightCharactersAccepted_data()
{
    QTest::addColumn<QString>("issueDate");
    QTest::addColumn<QString>("code");
    QTest::newRow("digits") << "20210316"
                            << "033001";
    QTest::newRow("seven digits and a character beyond the BMP")
        << QStringLiteral("2021031😀") << "033001";
    QTest::newRow("any eight characters") << "abcdefgh"
                                          << "033001";
}

void TestInvoiceForm::eightCharactersAccepted()
{
    QFETCH(QString, issueDate);
    QFETCH(QString, code);
    fill(code, "0012");
    formField(m_form, F::FieldIssueDate)->setText(issueDate);
    m_form->saveFP();
    QCOMPARE(m_ui->notices.lastText(), QStringLiteral("添加成功！"));
    const auto rows = ledger().findClaimByInvoice(code, "0012");
    QCOMPARE(rows.size(), size_t(1));
}

void TestInvoiceForm::payloadInClaimFieldRefused_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    const QString scan = QStringLiteral("01,10,044001900311,87654321,50.00,20210401,1234,AB,");
    QTest::newRow("claimant") << 9 << scan;
    QTest::newRow("checker") << 11 << QStringLiteral("李四") + scan;
    QTest::newRow("remark, full-width commas") << 12 << QString(scan).replace(',', QChar(0xFF0C));
}

void TestInvoiceForm::payloadInClaimFieldRefused()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    fill("033001", "0012");
    formField(m_form, field)->setText(text);
    m_form->saveFP();
    QCOMPARE(m_ui->notices.notices.size(), size_t(1));
    QCOMPARE(m_ui->notices.lastTitle(), QStringLiteral("提示信息"));
    QCOMPARE(m_ui->notices.lastText(),
             QStringLiteral("报销人、核验人或备注中含有发票二维码内容，请检查后再录入！"));
    QVERIFY(m_ui->notices.notices[0].topMost);
    QVERIFY(ledger().findClaimDate("033001", "0012").empty());
    QCOMPARE(formField(m_form, field)->text(), text);
}

void TestInvoiceForm::accessibleNames()
{
    const QStringList names = {"发票类型", "发票代码", "发票号码", "发票金额", "开票日期",
                               "校验码",   "税率",     "税额",     "价税合计", "报销人",
                               "报销日期", "核验人",   "备注"};
    for (int i = 0; i < FpInfoWindow::kFieldCount; ++i)
        QCOMPARE(formField(m_form, i)->accessibleName(), names[i]);
}

namespace {
// WCAG's relative luminance and contrast ratio.
double luminance(const QColor& c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

void TestInvoiceForm::disabledTextLegible()
{
    formField(m_form, F::FieldNumber)->setText(QStringLiteral("12345678"));
    formField(m_form, F::FieldNumber)->setEnabled(false);
    const QPalette p = formField(m_form, F::FieldNumber)->palette();
    const double ratio = contrast(p.color(QPalette::Disabled, QPalette::Text),
                                  p.color(QPalette::Disabled, QPalette::Base));
    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
    // Also from a system palette that starts out faint.
    QPalette faint;
    faint.setColor(QPalette::Disabled, QPalette::Text, QColor(0xBE, 0xBE, 0xBE));
    const QPalette mended = FpInfoWindow::legiblePalette(faint);
    QVERIFY(contrast(mended.color(QPalette::Disabled, QPalette::Text),
                     mended.color(QPalette::Disabled, QPalette::Base)) >= 4.5);
}

// An air itinerary's type name is longer than its field: it shows from its
// start, and whole in the tooltip.
void TestInvoiceForm::longTypeNameShowsItsStart()
{
    build(InvoiceTypes::fromSetting(QStringLiteral("61"), "user.ini"));
    const auto invoice =
        QrPayload::parse(QStringLiteral("01,61,,26327000000098765432,1290.00,20261121,,7F3C"),
                         InvoiceTypes::fromSetting(QStringLiteral("61"), "user.ini"));
    QVERIFY(invoice);
    m_form->showReadyToClaim(*invoice);
    QLineEdit* type = formField(m_form, F::FieldType);
    QCOMPARE(type->text(), QStringLiteral("电子发票（航空运输电子客票行程单）"));
    QCOMPARE(type->cursorPosition(), 0);
    QCOMPARE(type->toolTip(), type->text());
}

void TestInvoiceForm::duplicateNamesStoredClaimDate()
{
    auto& notices = m_ui->notices;
    fill("033001", "0012");
    m_form->saveFP();
    fill("033001", "0012");
    formField(m_form, F::FieldClaimDate)->setText(QStringLiteral("20221111"));
    m_form->saveFP();
    QCOMPARE(notices.lastText(), QStringLiteral("该发票已于20210320完成报销！"));
    QCOMPARE(ledger().findClaimDate("033001", "0012").size(), size_t(1));
    QCOMPARE(formField(m_form, F::FieldClaimDate)->text(), QStringLiteral("20221111"));
}

void TestInvoiceForm::manualSaveKeepsFormOpen()
{
    auto& notices = m_ui->notices;
    fill("033001", "0012");
    m_form->saveFP();
    QCOMPARE(notices.lastText(), QStringLiteral("添加成功！"));
    QVERIFY(m_form->isVisible());
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12})
        QVERIFY2(formField(m_form, i)->text().isEmpty(), qPrintable(QString::number(i)));
    QVERIFY(formField(m_form, F::FieldType)->text().isEmpty());
    QVERIFY(!formField(m_form, F::FieldType)->isEnabled());
    QCOMPARE(formField(m_form, F::FieldClaimDate)->text(), QStringLiteral("20210320"));

    const auto rows = ledger().findClaimByInvoice("033001", "0012");
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].claimant.text, QStringLiteral("张三"));
    QCOMPARE(rows[0].remark.text, QStringLiteral("备注"));
    const auto all = ledger().search({{}, {}, {}, {}, "", "99999999", "", "99999999"});
    QCOMPARE(display::text(all[0][2], display::NullAs::None), QStringLiteral("100.0"));
}

void TestInvoiceForm::scanSaveHidesAndReturnsToScan()
{
    auto& notices = m_ui->notices;
    fill("033001", "0012");
    m_capture->enterScanMode();
    m_scan->showStatus(QStringLiteral("x"));
    m_form->saveFP();
    QCOMPARE(notices.lastText(), QStringLiteral("添加成功！"));
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_scan->isVisible()); // waits for the next scan
}

// 税额 and 价税合计 typed: kept with the claim where they are amounts that add
// up with the amount before tax; anything else is refused. 税率 is never stored.
void TestInvoiceForm::taxFieldsNeverStored()
{
    fill("1", "2");
    for (int i : {6, 7, 8})
        formField(m_form, i)->setText(QStringLiteral("TAXFIELD"));
    m_form->saveFP();
    QCOMPARE(m_ui->notices.lastText(), ClaimSave::kPaidNotAmount);
    fill("1", "2");
    formField(m_form, F::FieldTaxRate)->setText(QStringLiteral("TAXFIELD"));
    formField(m_form, F::FieldTotal)->setText(QStringLiteral("113"));
    m_form->saveFP();
    QCOMPARE(m_ui->notices.lastText(), QStringLiteral("添加成功！"));
    const auto rows = ledger().search({{}, {}, {}, {}, "", "99999999", "", "99999999"});
    QCOMPARE(rows.size(), size_t(1));
    for (const StoredValue& v : rows[0])
        QVERIFY(!v.text.contains(QStringLiteral("TAXFIELD")));
    QCOMPARE(rows[0][Ledger::kTaxColumn].text, QStringLiteral("13.00"));
    QCOMPARE(rows[0][Ledger::kWithTaxColumn].text, QStringLiteral("113"));
}

void TestInvoiceForm::ledgerFailureKeepsFields()
{
    auto& notices = m_ui->notices;
    QVERIFY(QFile::remove(ledger().path()));
    fill("033001900211", "00120000");
    m_form->saveFP();
    QCOMPARE(notices.notices.size(), size_t(1));
    QCOMPARE(notices.lastTitle(), QStringLiteral("提示信息"));
    QVERIFY(notices.lastText().startsWith(QStringLiteral("数据库操作失败：")));
    QCOMPARE(formField(m_form, F::FieldCode)->text(), QStringLiteral("033001900211"));
    QCOMPARE(formField(m_form, F::FieldClaimant)->text(), QStringLiteral("张三"));
    QVERIFY(!QFileInfo::exists(ledger().path()));
}

void TestInvoiceForm::typosAskBeforeSaving_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("question"); // empty: saved without one

    QTest::newRow("as printed") << int(F::FieldNumber) << "10000103"
                                << "";
    QTest::newRow("number of seven") << int(F::FieldNumber) << "1000013"
                                     << "发票号码应为8位或20位数字，仍要保存吗？";
    QTest::newRow("code of eleven") << int(F::FieldCode) << "03300190021"
                                    << "发票代码应为10位或12位数字，仍要保存吗？";
    QTest::newRow("code of ten") << int(F::FieldCode) << "0330019002"
                                 << "";
    QTest::newRow("amount with a thousands comma")
        << int(F::FieldAmount) << "1,200.00"
        << "发票金额应为数字，最多两位小数，如：1200.00，仍要保存吗？";
    QTest::newRow("no calendar day") << int(F::FieldIssueDate) << "20261290"
                                     << "开票日期应为日历上的日期，如：20210316，仍要保存吗？";
    // Today is the seams' 2026-11-20.
    QTest::newRow("issued today") << int(F::FieldIssueDate) << "20261120"
                                  << "";
    QTest::newRow("issued after today") << int(F::FieldIssueDate) << "20621120"
                                        << "开票日期晚于今天，仍要保存吗？";
    QTest::newRow("claim date of 30 February")
        << int(F::FieldClaimDate) << "20260230"
        << "报销日期应为日历上的日期，如：20210316，仍要保存吗？";
}

// A manual entry that does not look as the invoice prints it is asked about
// (是/否); 否 stores nothing and puts the focus on the field, 是 stores it.
void TestInvoiceForm::typosAskBeforeSaving()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QString, question);
    auto& notices = m_ui->notices;
    m_form->show();
    QApplication::setActiveWindow(m_form);
    for (const bool save : {false, true}) {
        notices.notices.clear();
        fill("033001900211", "10000103");
        formField(m_form, F::FieldAmount)->setText(QStringLiteral("1200.00"));
        formField(m_form, field)->setText(text);
        notices.answers = {save};
        m_form->saveFP();
        if (question.isEmpty()) {
            QCOMPARE(notices.texts(), QStringList{"添加成功！"});
            return;
        }
        QCOMPARE(notices.notices.front().buttons, platform::NoticeButtons::YesNo);
        QCOMPARE(notices.texts().front(), question);
        const auto stored = ledger().findClaimByInvoice(
            field == F::FieldCode ? text : QStringLiteral("033001900211"),
            field == F::FieldNumber ? text : QStringLiteral("10000103"));
        QCOMPARE(stored.size(), size_t(save));
        if (!save) {
            QCOMPARE(notices.notices.size(), size_t(1));
            QCOMPARE(QApplication::focusWidget(), formField(m_form, field));
        }
    }
}

void TestInvoiceForm::manualEntryResetsDisabledClaimDate()
{
    // A scan showed an earlier claim: its date, disabled, and a disabled claim button.
    formField(m_form, F::FieldClaimDate)->setText(QStringLiteral("20200101"));
    formField(m_form, F::FieldClaimDate)->setEnabled(false);
    claimButton(m_form)->setEnabled(false);
    formStatus(m_form)->setText(QStringLiteral("x"));
    m_capture->enterManualMode();
    QCOMPARE(m_capture->mode(), 1);
    QVERIFY(formField(m_form, F::FieldClaimDate)->isEnabled());
    QCOMPARE(formField(m_form, F::FieldClaimDate)->text(), testing_support::fixedCompactToday());
    QVERIFY(claimButton(m_form)->isEnabled());
    QVERIFY(formStatus(m_form)->text().isEmpty());

    // A fresh entry starts from today, whatever the last one was claimed on.
    formField(m_form, F::FieldClaimDate)->setText(QStringLiteral("20210101"));
    m_form->prepareManualEntry();
    QCOMPARE(formField(m_form, F::FieldClaimDate)->text(), testing_support::fixedCompactToday());
}

void TestInvoiceForm::exitAndCloseInScanMode()
{
    QSignalSpy back(m_form, &FpInfoWindow::left);
    m_capture->enterScanMode();
    m_form->show();
    formStatus(m_form)->setText(QStringLiteral("x"));
    QTest::mouseClick(exitButton(m_form), Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
    QVERIFY(formStatus(m_form)->text().isEmpty());
    QCOMPARE(back.count(), 1);

    m_form->show();
    m_form->close();
    QVERIFY(!m_form->isVisible());
    QCOMPARE(back.count(), 2);
    QVERIFY(m_scan->isVisible()); // the scan window waits again

    m_scan->hide();
    m_capture->enterManualMode();
    m_form->close();
    QCOMPARE(back.count(), 3);
    QVERIFY(!m_scan->isVisible()); // a manual entry brings no scan window
}

// A manual entry chooses its type from the enabled ones, the code's own
// chosen as it is typed, and stores it as a scan stores its type.
void TestInvoiceForm::manualEntryKnowsTheType_data()
{
    QTest::addColumn<QString>("types"); // [Claims] types
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("downs"); // arrow keys pressed on the choice after the code
    QTest::addColumn<QString>("stored");
    QTest::newRow("electronic, code ends in 11") << ""
                                                 << "033001900211"
                                                 << "10000007" << 0 << "增值税电子普通发票";
    QTest::newRow("paper ordinary, ends in 04") << ""
                                                << "044031900104"
                                                << "10000008" << 0 << "增值税普通发票";
    QTest::newRow("10-digit special") << ""
                                      << "3300194130"
                                      << "10000009" << 0 << "增值税专用发票";
    QTest::newRow("toll, enabled") << "14"
                                   << "011001900112"
                                   << "10000010" << 0 << "增值税电子普通发票（通行费）";
    QTest::newRow("toll, not enabled: the first type") << ""
                                                       << "011001900112"
                                                       << "10000011" << 0 << "增值税电子普通发票";
    QTest::newRow("no code: fully digital")
        << "31,32"
        << ""
        << "26612000001370829031" << 0 << "电子发票（普通发票）";
    QTest::newRow("the code's type changed by hand") << ""
                                                     << "033001900211"
                                                     << "10000012" << 1 << "增值税普通发票";
}

void TestInvoiceForm::manualEntryKnowsTheType()
{
    QFETCH(QString, types);
    QFETCH(QString, code);
    QFETCH(QString, number);
    QFETCH(int, downs);
    QFETCH(QString, stored);
    build(types.isEmpty() ? InvoiceTypes() : InvoiceTypes::fromSetting(types, "user.ini"));
    fill(QString(), number);
    m_form->show();
    QApplication::setActiveWindow(m_form);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    auto* choice = testing_support::child<QComboBox>(m_form, "comboType");
    QVERIFY(choice->isVisible());
    QVERIFY(!formField(m_form, F::FieldType)->isVisible());
    QLineEdit* codeField = formField(m_form, F::FieldCode);
    codeField->setFocus();
    QTest::keyClicks(codeField, code);
    QTest::keyClick(codeField, Qt::Key_Return); // on to the type it implies
    QCOMPARE(QApplication::focusWidget(), choice);
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(choice, Qt::Key_Down);
    QCOMPARE(choice->currentText(), stored);
    m_form->saveFP();
    QCOMPARE(m_ui->notices.lastText(), QStringLiteral("添加成功！"));
    SqliteConnection db(ledger().path(), SqliteConnection::Mode::OpenExisting);
    SqliteStatement read(db, "select fptype from FpMain where fpnum = ?");
    read.bindText(1, number);
    QVERIFY(read.step());
    QCOMPARE(read.column(0).text, stored);

    // A scan shows its type as a line again.
    const auto scanned = QrPayload::parse(
        QStringLiteral("01,04,044031900104,10000099,100.00,20210316,12345678901234567890,A1B2"));
    QVERIFY(scanned);
    m_form->showReadyToClaim(*scanned);
    QVERIFY(!choice->isVisible());
    QCOMPARE(formField(m_form, F::FieldType)->text(), QStringLiteral("增值税普通发票"));
}

QTEST_MAIN(TestInvoiceForm)
#include "test_invoice_form.moc"
