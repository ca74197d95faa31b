#include "app/claim_settings.h"
#include "support/test_support.h"

#include <QtTest>

// [Claims] corrections in config/user.ini: off unless switched on.
class TestClaimSettings : public QObject
{
    Q_OBJECT

private slots:
    void corrections_data();
    void corrections();
};

void TestClaimSettings::corrections_data()
{
    QTest::addColumn<QByteArray>("ini"); // empty: no file
    QTest::addColumn<bool>("on");
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("no key") << QByteArray("[Claims]\ntypes = 31\n") << false;
    QTest::newRow("on") << QByteArray("[Claims]\ncorrections = on\n") << true;
    QTest::newRow("ON, blanks") << QByteArray("[Claims]\ncorrections =  ON \n") << true;
    QTest::newRow("yes") << QByteArray("[Claims]\ncorrections = yes\n") << true;
    QTest::newRow("off") << QByteArray("[Claims]\ncorrections = off\n") << false;
    QTest::newRow("anything else") << QByteArray("[Claims]\ncorrections = maybe\n") << false;
    QTest::newRow("other section") << QByteArray("[Info]\ncorrections = on\n") << false;
}

void TestClaimSettings::corrections()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, on);
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("config/user.ini"));
    if (!ini.isEmpty())
        testing_support::writeFile(path, ini);
    QCOMPARE(ClaimSettings::load(path).corrections, on);
}

QTEST_GUILESS_MAIN(TestClaimSettings)
#include "test_claim_settings.moc"
