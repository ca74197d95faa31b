#include "app/company_dialog.h"
#include "app/company_profile.h"
#include "app/credit_code.h"
#include "platform/ini_file.h"
#include "support/test_support.h"
#include "support/widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The first start's question for the company: the credit code's check, the
// dialog's answer and user.ini rewritten around the two keys.
class TestCompanySetup : public QObject
{
    Q_OBJECT

private slots:
    void creditCode_data();
    void creditCode();
    void sampleIsKnown();
    void saveKeepsTheOtherLines();
    void dialogSavesOnlyWhenRight_data();
    void dialogSavesOnlyWhenRight();
};

void TestCompanySetup::creditCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("valid");
    QTest::newRow("valid") << "91350100M000100Y43" << true;
    QTest::newRow("valid, check X") << "91330106MA2H8K3L7X" << true;
    QTest::newRow("valid, check 0") << "91330106MA2H8K3LJ0" << true;
    QTest::newRow("check character wrong") << "91350100M000100Y44" << false;
    QTest::newRow("earlier sample's number") << "91330106MA2H8K3L7Q" << false;
    QTest::newRow("seventeen characters") << "91350100M000100Y4" << false;
    QTest::newRow("letter I is not used") << "91350100I000100Y43" << false;
    QTest::newRow("lower case") << "91350100m000100y43" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCompanySetup::creditCode()
{
    QFETCH(QString, code);
    QFETCH(bool, valid);
    QCOMPARE(credit_code::isValid(code), valid);
}

void TestCompanySetup::sampleIsKnown()
{
    testing_support::TempFolder folder;
    const QString path = folder.file("user.ini");
    testing_support::writeFile(
        path,
        QStringLiteral("[Info]\ncorpname = 杭州示例科技有限公司\ntaxnum = 91330106MA2H8K3L7Q\n")
            .toUtf8());
    QVERIFY(CompanyProfile::load(path).isSample()); // as earlier copies installed it
    QVERIFY(credit_code::isValid(CompanyProfile::kSampleTaxnum));
    testing_support::writeFile(
        path, (QStringLiteral("[Info]\ncorpname = 杭州示例科技有限公司\ntaxnum = ") +
               CompanyProfile::kSampleTaxnum + "\n")
                  .toUtf8());
    QVERIFY(CompanyProfile::load(path).isSample());
    testing_support::writeFile(path, "[Info]\ncorpname = 本公司\ntaxnum = 91330106MA2H8K3L7Q\n");
    QVERIFY(!CompanyProfile::load(path).isSample());
}

void TestCompanySetup::saveKeepsTheOtherLines()
{
    testing_support::TempFolder folder;
    const QString path = folder.file("user.ini");
    const QByteArray before = "; The company.\n[Info]\ncorpname = 杭州示例科技有限公司\n"
                              "taxnum = 91330106MA2H8K3L7Q\n\n[Claims]\ntypes = 08,31,32\n"
                              "corrections = off\n";
    testing_support::writeFile(path, before);
    QVERIFY(
        CompanyProfile::save(path, QStringLiteral("本公司"), QStringLiteral("91350100M000100Y43")));
    QCOMPARE(
        QString::fromUtf8(testing_support::readFile(path)),
        QString::fromUtf8(before)
            .replace(QStringLiteral("杭州示例科技有限公司"), QStringLiteral("本公司"))
            .replace(QStringLiteral("91330106MA2H8K3L7Q"), QStringLiteral("91350100M000100Y43")));
    const CompanyProfile profile = CompanyProfile::load(path);
    QCOMPARE(profile.corpname, QStringLiteral("本公司"));
    QCOMPARE(profile.taxnum, QStringLiteral("91350100M000100Y43"));
    QVERIFY(!CompanyProfile::save(folder.file("missing.ini"), "a", "b"));

    // A file the reader refuses is not rewritten either.
    const QByteArray large = before + QByteArray(int(IniFile::kMaxBytes), '#');
    testing_support::writeFile(path, large);
    QCOMPARE(CompanyProfile::save(path, "a", "b").error(), QStringLiteral("文件超过 1 MB"));
    QCOMPARE(testing_support::readFile(path), large);
}

void TestCompanySetup::dialogSavesOnlyWhenRight_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("problem"); // empty: 保存 open
    QTest::newRow("right") << "本公司"
                           << "91350100M000100Y43"
                           << "";
    QTest::newRow("lower case is taken") << "本公司"
                                         << "91350100m000100y43"
                                         << "";
    QTest::newRow("no name") << " "
                             << "91350100M000100Y43"
                             << "请填写公司名称";
    QTest::newRow("short") << "本公司"
                           << "9135010"
                           << "纳税人识别号应为18位统一社会信用代码";
    QTest::newRow("check character") << "本公司"
                                     << "91350100M000100Y44"
                                     << "纳税人识别号的校验位不符，请核对";
}

void TestCompanySetup::dialogSavesOnlyWhenRight()
{
    QFETCH(QString, name);
    QFETCH(QString, number);
    QFETCH(QString, problem);
    CompanyDialog dialog;
    testing_support::child<QLineEdit>(&dialog, "lineEdit_corpname")->setText(name);
    testing_support::child<QLineEdit>(&dialog, "lineEdit_taxnum")->setText(number);
    QCOMPARE(testing_support::child<QLabel>(&dialog, "labelProblem")->text(), problem);
    QCOMPARE(testing_support::child<QPushButton>(&dialog, "saveCompany")->isEnabled(),
             problem.isEmpty());
    if (problem.isEmpty())
        QCOMPARE(dialog.taxnum(), QStringLiteral("91350100M000100Y43"));
}

QTEST_MAIN(TestCompanySetup)
#include "test_company_setup.moc"
