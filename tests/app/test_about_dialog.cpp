#include "app/about_dialog.h"
#include "app/main_window.h"
#include "support/test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestAboutDialog : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void versionLine_data();
    void versionLine();
    void eachPressOpensAnotherDialog();
};

void TestAboutDialog::layout()
{
    testing_support::WorkingFolder folder;
    AboutUs about(QStringLiteral("https://maker.example/?a=1&b=2"), nullptr);
    QCOMPARE(about.objectName(), QStringLiteral("Dialog"));
    QCOMPARE(about.size(), QSize(400, 220));
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QCOMPARE(about.windowTitle(), QStringLiteral("关于我们："));
    QCOMPARE(about.windowOpacity(), 1.0);
    QCOMPARE(about.label_SoftName->text(), QStringLiteral("软件名称：Kovira"));
    QCOMPARE(about.label_SoftName->geometry(), QRect(10, 120, 300, 30));
    QCOMPARE(about.label_SoftName->styleSheet(), QStringLiteral("color:white"));
    QCOMPARE(about.label_http->geometry(), QRect(120, 120, 300, 30));
    QCOMPARE(about.label_http->text(),
             QStringLiteral("<a href='https://maker.example/?a=1&amp;b=2'>"
                            "https://maker.example/?a=1&amp;b=2</a>"));
    QVERIFY(about.label_http->openExternalLinks());
    QCOMPARE(about.label_vision->geometry(), QRect(10, 140, 140, 30));
    QCOMPARE(about.btn_update->text(), QStringLiteral("检查更新"));
    QCOMPARE(about.btn_update->geometry(), QRect(160, 145, 80, 20));
    QCOMPARE(about.label_CopyRight->geometry(), QRect(10, 160, 300, 30));
    QCOMPARE(about.label_SoftwareCopyRight->geometry(), QRect(10, 180, 300, 30));
    QVERIFY(!about.label_CopyRight->text().isEmpty());
    QVERIFY(!about.isModal());
}

void TestAboutDialog::versionLine_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<QString>("shown");
    QTest::newRow("1.0.1") << QByteArray("1.0.1") << QStringLiteral("版本号  ：1.0.1");
    QTest::newRow("first line with its end")
        << QByteArray("1.0.1\r\nnotes") << QStringLiteral("版本号  ：1.0.1\n");
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("版本号  ：");
}

void TestAboutDialog::versionLine()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);
    testing_support::WorkingFolder folder;
    if (!file.isEmpty())
        testing_support::writeFile(QStringLiteral("config/Version.ini"), file);
    AboutUs about(QString(), nullptr);
    QCOMPARE(about.label_vision->text(), shown);
}

void TestAboutDialog::eachPressOpensAnotherDialog()
{
    testing_support::WorkingFolder folder;
    testing_support::writeFile(QStringLiteral("config/Version.ini"), "1.0.1");
    MainWindow window(QString(), {}, {});
    QTest::mouseClick(window.pushButton[4], Qt::LeftButton);
    testing_support::writeFile(QStringLiteral("config/Version.ini"), "1.0.2");
    QTest::mouseClick(window.pushButton[4], Qt::LeftButton);
    const auto dialogs = window.findChildren<AboutUs*>();
    QCOMPARE(dialogs.size(), 2);
    QVERIFY(dialogs[0]->isVisible() && dialogs[1]->isVisible());
    QCOMPARE(dialogs[0]->label_vision->text(), QStringLiteral("版本号  ：1.0.1"));
    QCOMPARE(dialogs[1]->label_vision->text(), QStringLiteral("版本号  ：1.0.2")); // read afresh
    dialogs[0]->close();
    QVERIFY(!dialogs[0]->isVisible());
    QCOMPARE(window.findChildren<AboutUs*>().size(), 2); // closing only hides
}

QTEST_MAIN(TestAboutDialog)
#include "test_about_dialog.moc"
