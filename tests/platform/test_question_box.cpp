#include "platform/question_box.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

const QString kScan =
    QStringLiteral("01,10,033001900211,10000005,90.00,20260305,52345678901234567890,A5,");

// Runs `answer` on the box once it is open; closes it with Escape if the
// answer left it open, so that nothing waits.
void whenOpen(const std::function<void(QMessageBox*)>& answer)
{
    QTimer::singleShot(0, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        answer(box);
        if (box->isVisible())
            box->reject();
    });
}

QWidget* focused(QMessageBox* box)
{
    QApplication::processEvents(); // the focus moves to the safe answer
    return box->focusWidget() ? box->focusWidget() : box;
}

} // namespace

// The question that goes ahead with a doubt: Enter alone keeps to the safe
// side, a scan typed meanwhile answers nothing and is typed again after.
class TestQuestionBox : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void scanDoesNotAnswer();
};

void TestQuestionBox::answers_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QList<int>>("keys"); // empty: a click on the go-ahead button
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("safeText");
    const int doubt = int(platform::NoticeButtons::Doubt);
    const int yesNo = int(platform::NoticeButtons::YesNo);
    using Keys = QList<int>;
    QTest::newRow("Doubt, Enter") << doubt << Keys{Qt::Key_Return} << false << "取消";
    QTest::newRow("Doubt, Space") << doubt << Keys{Qt::Key_Space} << false << "取消";
    QTest::newRow("Doubt, Escape") << doubt << Keys{Qt::Key_Escape} << false << "取消";
    QTest::newRow("Doubt, Tab to 确定, Space")
        << doubt << Keys{Qt::Key_Tab, Qt::Key_Space} << true << "取消";
    QTest::newRow("Doubt, 确定 clicked") << doubt << Keys{} << true << "取消";
    QTest::newRow("YesNo, Enter") << yesNo << Keys{Qt::Key_Return} << false << "否";
    QTest::newRow("YesNo, 是 clicked") << yesNo << Keys{} << true << "否";
}

void TestQuestionBox::answers()
{
    QFETCH(int, buttons);
    QFETCH(QList<int>, keys);
    QFETCH(bool, answer);
    QFETCH(QString, safeText);
    QString focusText;
    whenOpen([&](QMessageBox* box) {
        if (auto* b = qobject_cast<QPushButton*>(focused(box)))
            focusText = b->text();
        for (const int key : keys)
            QTest::keyClick(focused(box), Qt::Key(key));
        if (!keys.isEmpty())
            return;
        for (QAbstractButton* b : box->buttons())
            if (b->text() != safeText)
                b->click();
    });
    const bool said = question_box::ask(
        {"提示信息", "是否仍要进行报销操作", platform::NoticeButtons(buttons), false});
    QCOMPARE(said, answer);
    QCOMPARE(focusText, safeText);
}

void TestQuestionBox::scanDoesNotAnswer()
{
    QWidget window;
    auto* input = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy entered(input, &QLineEdit::returnPressed);

    bool openAfterScan = false;
    whenOpen([&](QMessageBox* box) {
        QWidget* target = focused(box);
        QTest::keyClicks(target, kScan);
        QTest::keyClick(target, Qt::Key_Return);
        openAfterScan = box->isVisible();
        QTest::keyClick(focused(box), Qt::Key_Return); // the clerk's own answer
    });
    QVERIFY(!question_box::ask(
        {"提示信息", "是否仍要进行报销操作", platform::NoticeButtons::Doubt, false}));
    QVERIFY(openAfterScan);
    QCOMPARE(entered.count(), 0);

    // The caller moves on and puts the focus where the next scan goes.
    QApplication::setActiveWindow(&window);
    input->setFocus();
    QTRY_COMPARE(entered.count(), 1);
    QCOMPARE(input->text(), kScan);
}

QTEST_MAIN(TestQuestionBox)
#include "test_question_box.moc"
