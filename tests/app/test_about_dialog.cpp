#include "app/about_dialog.h"
#include "app/main_window.h"
#include "support/test_support.h"
#include "support/widgets.h"

#include "ledger/ledger.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using testing_support::child;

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
    testing_support::TempFolder folder;
    AboutUs about(QStringLiteral("https://maker.example/?a=1&b=2"),
                  folder.file(QStringLiteral("config/Version.ini")), nullptr);
    QCOMPARE(about.objectName(), QStringLiteral("Dialog"));
    QCOMPARE(about.size(), QSize(400, 220));
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QCOMPARE(about.windowTitle(), QStringLiteral("关于我们："));
    QCOMPARE(about.windowOpacity(), 1.0);
    QCOMPARE(child<QLabel>(&about, "label_SoftName")->text(), QStringLiteral("软件名称：Kovira"));
    QCOMPARE(child<QLabel>(&about, "label_SoftName")->geometry(), QRect(10, 120, 300, 30));
    QCOMPARE(child<QLabel>(&about, "label_SoftName")->styleSheet(), QStringLiteral("color:white"));
    QCOMPARE(child<QLabel>(&about, "label_http")->geometry(), QRect(120, 120, 300, 30));
    QCOMPARE(child<QLabel>(&about, "label_http")->text(),
             QStringLiteral("<a href='https://maker.example/?a=1&amp;b=2'>"
                            "https://maker.example/?a=1&amp;b=2</a>"));
    QVERIFY(child<QLabel>(&about, "label_http")->openExternalLinks());
    QCOMPARE(child<QLabel>(&about, "label_vision")->geometry(), QRect(10, 140, 140, 30));
    QCOMPARE(child<QPushButton>(&about, "btn_update")->text(), QStringLiteral("检查更新"));
    QCOMPARE(child<QPushButton>(&about, "btn_update")->geometry(), QRect(160, 145, 80, 20));
    QCOMPARE(child<QLabel>(&about, "label_CopyRight")->geometry(), QRect(10, 160, 300, 30));
    QCOMPARE(child<QLabel>(&about, "label_SoftwareCopyRight")->geometry(), QRect(10, 180, 300, 30));
    QVERIFY(!child<QLabel>(&about, "label_CopyRight")->text().isEmpty());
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
    testing_support::TempFolder folder;
    const QString versionFile = folder.file(QStringLiteral("config/Version.ini"));
    if (!file.isEmpty())
        testing_support::writeFile(versionFile, file);
    AboutUs about(QString(), versionFile, nullptr);
    QCOMPARE(child<QLabel>(&about, "label_vision")->text(), shown);
}

void TestAboutDialog::eachPressOpensAnotherDialog()
{
    testing_support::TempFolder folder;
    const QString versionFile = folder.file(QStringLiteral("config/Version.ini"));
    testing_support::writeFile(versionFile, "1.0.1");
    testing_support::ScriptedUi ui;
    MainWindow window({QString(), QString(), QString(), versionFile}, {},
                      Ledger(folder.file(QStringLiteral("DB/m.db"))), ui.seams());
    QPushButton* about = child<QPushButton>(&window, QStringLiteral("pushButton_4"));
    QTest::mouseClick(about, Qt::LeftButton);
    testing_support::writeFile(versionFile, "1.0.2");
    QTest::mouseClick(about, Qt::LeftButton);
    const auto dialogs = window.findChildren<AboutUs*>();
    QCOMPARE(dialogs.size(), 2);
    QVERIFY(dialogs[0]->isVisible() && dialogs[1]->isVisible());
    QCOMPARE(child<QLabel>(dialogs[0], "label_vision")->text(), QStringLiteral("版本号  ：1.0.1"));
    QCOMPARE(child<QLabel>(dialogs[1], "label_vision")->text(),
             QStringLiteral("版本号  ：1.0.2")); // read afresh
    dialogs[0]->close();
    QVERIFY(!dialogs[0]->isVisible());
    QCOMPARE(window.findChildren<AboutUs*>().size(), 2); // closing only hides
}

QTEST_MAIN(TestAboutDialog)
#include "test_about_dialog.moc"
