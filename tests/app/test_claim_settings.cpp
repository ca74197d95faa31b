#include "app/claim_settings.h"
#include "booking/cost_lists.h"
#include "support/test_support.h"

#include <QtTest>

// [Claims] corrections in config/user.ini: off unless switched on;
// remember and confirm_saves: on unless switched off.
class TestClaimSettings : public QObject
{
    Q_OBJECT

private slots:
    void corrections_data();
    void corrections();
    void habits_data();
    void habits();
    void costLists();
    void requireCategoryReadAsSaid_data();
    void requireCategoryReadAsSaid();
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

void TestClaimSettings::habits_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("confirmSaves");
    QTest::newRow("no keys") << QByteArray("[Claims]\ntypes = 31\n") << true << true;
    QTest::newRow("remember off") << QByteArray("[Claims]\nremember = off\n") << false << true;
    QTest::newRow("confirm_saves off")
        << QByteArray("[Claims]\nconfirm_saves = OFF\n") << true << false;
    QTest::newRow("both off") << QByteArray("[Claims]\nremember = no\nconfirm_saves = 0\n") << false
                              << false;
}

void TestClaimSettings::habits()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, remember);
    QFETCH(bool, confirmSaves);
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("config/user.ini"));
    testing_support::writeFile(path, ini);
    const ClaimSettings settings = ClaimSettings::load(path);
    QCOMPARE(settings.remember, remember);
    QCOMPARE(settings.confirmSaves, confirmSaves);
}

// [Departments] one name a line, [Categories] name = account code, in the
// file's order, each once; require_category; the travel category.
void TestClaimSettings::costLists()
{
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("config/user.ini"));
    QVERIFY(CostLists::load(path).departments.isEmpty()); // no file: nothing to choose
    testing_support::writeFile(path, QStringLiteral("[Claims]\nrequire_category = on\n"
                                                    "[Departments]\n销售部\n行政部 = 02\n销售部\n"
                                                    "[Categories]\n办公费 = 0066\n国内差旅费 = "
                                                    "6601.02\n招待费\n"
                                                    "[Vouchers]\ncredit_account = 2241.01\n")
                                         .toLocal8Bit());
    const CostLists lists = CostLists::load(path);
    QCOMPARE(lists.departments, (QStringList{"销售部", "行政部"}));
    QCOMPARE(lists.categoryNames(), (QStringList{"办公费", "国内差旅费", "招待费"}));
    QCOMPARE(lists.accountOf(QStringLiteral("办公费")), QStringLiteral("0066"));
    QCOMPARE(lists.accountOf(QStringLiteral("招待费")), QString());
    QCOMPARE(lists.travelCategory(), QStringLiteral("国内差旅费"));
    QVERIFY(lists.requireCategory);
    QCOMPARE(lists.creditAccount, QStringLiteral("2241.01"));
}

void TestClaimSettings::requireCategoryReadAsSaid_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("required");
    QTest::newRow("on") << "on" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("off") << "off" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("no") << "no" << false;
    QTest::newRow("not written") << QString() << false;
}

// A setting written as off is off: only an "on" asks every claim for its category.
void TestClaimSettings::requireCategoryReadAsSaid()
{
    QFETCH(QString, written);
    QFETCH(bool, required);
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("config/user.ini"));
    testing_support::writeFile(
        path, (written.isNull() ? QStringLiteral("[Claims]\n")
                                : QStringLiteral("[Claims]\nrequire_category = %1\n").arg(written))
                  .toUtf8());
    QCOMPARE(CostLists::load(path).requireCategory, required);
}

QTEST_GUILESS_MAIN(TestClaimSettings)
#include "test_claim_settings.moc"
