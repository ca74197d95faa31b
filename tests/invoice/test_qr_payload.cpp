#include "invoice/qr_payload.h"
#include "support/test_support.h"

#include <QtTest>

class TestQrPayload : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void enabledTypes_data();
    void enabledTypes();
    void refusalSaysWhy_data();
    void refusalSaysWhy();
    void setting_data();
    void setting();
};

void TestQrPayload::parse_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("fields"); // type name, code, number, amount, date, check code

    const QStringList usual = {"增值税电子普通发票", "033001900211",        "12345678", "100.00",
                               "20210316",           "12345678901234567890"};
    QTest::newRow("eight ascii commas")
        << "01,10,033001900211,12345678,100.00,20210316,12345678901234567890,ABCD," << true
        << usual;
    QTest::newRow("full-width commas")
        << QStringLiteral(
               "01，10，033001900211，12345678，100.00，20210316，12345678901234567890，ABCD，")
        << true << usual;
    QTest::newRow("mixed separators")
        << QStringLiteral(
               "01,10，033001900211,12345678，100.00,20210316，12345678901234567890,ABCD，")
        << true << usual;
    QTest::newRow("more fields after the eighth")
        << "01,10,033001900211,12345678,100.00,20210316,12345678901234567890,ABCD,x,y,z,,," +
               QString(900, QLatin1Char('9'))
        << true << usual;
    // As several regions' electronic ordinary invoices of 2017-2020 carry it.
    QTest::newRow("seven separators, no trailing comma")
        << "01,10,033001900211,12345678,100.00,20210316,12345678901234567890,ABCD" << true << usual;
    QTest::newRow("six separators")
        << "01,10,033001900211,12345678,100.00,20210316,12345678901234567890" << false
        << QStringList();
    QTest::newRow("amounts without trailing zeros")
        << "01,10,033001900211,12345678,6.2,20210316,12345678901234567890,ABCD" << true
        << QStringList{"增值税电子普通发票", "033001900211",        "12345678", "6.2",
                       "20210316",           "12345678901234567890"};
    QTest::newRow("whole amount") << "01,10,033001900211,12345678,57,20210316,1,ABCD" << true
                                  << QStringList{"增值税电子普通发票", "033001900211",
                                                 "12345678",           "57",
                                                 "20210316",           "1"};
    QTest::newRow("letter O in the number")
        << "01,10,033001900211,1234567O,100.00,20210316,1,ABCD," << false << QStringList();
    QTest::newRow("letter l in the code")
        << "01,10,O33001900211,12345678,100.00,20210316,1,ABCD," << false << QStringList();
    QTest::newRow("unknown type 11") << "01,11,1,2,3,4,5,6," << false << QStringList();
    QTest::newRow("type with blank") << "01, 10,1,2,3,4,5,6," << false << QStringList();
    QTest::newRow("type 04") << "01,04,1,2,3,4,5,6," << true
                             << QStringList{"增值税普通发票", "1", "2", "3", "4", "5"};
    QTest::newRow("type 01") << ",01,,,,,,," << true
                             << QStringList{"增值税专用发票", "", "", "", "", ""};
    QTest::newRow("adjacent separators give empty amount")
        << "01,10,1,2,,20210316,5,6," << true
        << QStringList{"增值税电子普通发票", "1", "2", "", "20210316", "5"};
    QTest::newRow("blanks around a separator") << "01,10, 1 ,2,3,4,5,6," << false << QStringList();
    // An empty field written as a blank, as a coded invoice's own code may
    // be; the blank stays refused beside a field's text.
    QTest::newRow("a blank check code")
        << "01,10,1,2,3,4, ,6," << true
        << QStringList{"增值税电子普通发票", "1", "2", "3", "4", ""};
    QTest::newRow("outside the BMP")
        << QStringLiteral("𠀋,10,1,2,3𠀋,4,5𠀋𠀋,6,") << true
        << QStringList{"增值税电子普通发票",  "1", "2",
                       QStringLiteral("3𠀋"), "4", QStringLiteral("5𠀋𠀋")};
    QTest::newRow("empty") << "" << false << QStringList();
}

void TestQrPayload::parse()
{
    QFETCH(QString, payload);
    QFETCH(bool, accepted);
    QFETCH(QStringList, fields);
    const auto p = QrPayload::parse(payload);
    QCOMPARE(p.has_value(), accepted);
    if (!accepted)
        return;
    QCOMPARE(QStringList({p->typeName, p->code, p->number, p->amount, p->issueDate, p->checkCode}),
             fields);
}

// With further types enabled, as config/user.ini [Claims] types names them.
void TestQrPayload::enabledTypes_data()
{
    QTest::addColumn<QString>("types");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QStringList>("fields"); // empty: rejected

    const QString digital = "01,32,,26612000001370829031,4099.00,20260710,,4D8B";
    const QStringList normal = {
        "电子发票（普通发票）", "", "26612000001370829031", "4099.00", "20260710", ""};
    QTest::newRow("32, seven separators") << "31,32" << digital << normal;
    QTest::newRow("32, not enabled") << "08" << digital << QStringList();
    QTest::newRow("32, no setting") << "" << digital << QStringList();
    QTest::newRow("32, eight separators") << "32" << digital + "," << normal;
    QTest::newRow("32, full-width commas")
        << "32" << QString(digital).replace(',', QChar(0xFF0C)) << normal;
    QTest::newRow("32, mixed commas")
        << "32" << QStringLiteral("01，32,,26612000001370829031，4099.00,20260710，,4D8B")
        << normal;
    QTest::newRow("31")
        << "31"
        << "01,31,,26612000001370829032,10.00,20260711,,X"
        << QStringList{
               "电子发票（增值税专用发票）", "", "26612000001370829032", "10.00", "20260711", ""};
    QTest::newRow("31 and 32 enabled, type 10 with seven separators")
        << "31,32"
        << "01,10,033001900211,12345678,100.00,20210316,12345678901234567890,ABCD"
        << QStringList{"增值税电子普通发票", "033001900211",        "12345678", "100.00",
                       "20210316",           "12345678901234567890"};
    QTest::newRow("32, a letter in the number")
        << "32"
        << "01,32,,2661200000137O829031,4099.00,20260710,,4D8B" << QStringList();
    QTest::newRow("32, six separators")
        << "32"
        << "01,32,,26612000001370829031,4099.00,20260710" << QStringList();
    // Travel tickets, in the shapes seen in public fixtures.
    QTest::newRow("51 railway")
        << "51"
        << "01,51,,24119000000012345678,553.00,20261120,,1A2B"
        << QStringList{
               "电子发票（铁路电子客票）", "", "24119000000012345678", "553.00", "20261120", ""};
    QTest::newRow("61 air") << "51,61"
                            << "01,61,,26327000000098765432,1290.00,20261121,,7F3C"
                            << QStringList{"电子发票（航空运输电子客票行程单）",
                                           "",
                                           "26327000000098765432",
                                           "1290.00",
                                           "20261121",
                                           ""};
    QTest::newRow("51, not enabled")
        << "31,32"
        << "01,51,,24119000000012345678,553.00,20261120,,1A2B" << QStringList();
    QTest::newRow("08, eight separators")
        << "08"
        << "01,08,044001900311,12345678,5.00,20210316,99,A,"
        << QStringList{"增值税电子专用发票", "044001900311", "12345678", "5.00", "20210316", "99"};
    QTest::newRow("08, seven separators")
        << "08"
        << "01,08,044001900311,12345678,5.00,20210316,99,A"
        << QStringList{"增值税电子专用发票", "044001900311", "12345678", "5.00", "20210316", "99"};
    // 20: the same electronic special invoice, as some issuing platforms write it.
    QTest::newRow("20 enabled") << "20"
                                << "01,20,044001900311,12345678,510.68,20210316,99,A"
                                << QStringList{"增值税电子专用发票", "044001900311",
                                               "12345678",           "510.68",
                                               "20210316",           "99"};
    QTest::newRow("20 not enabled by 08")
        << "08"
        << "01,20,044001900311,12345678,510.68,20210316,99,A" << QStringList();
    QTest::newRow("11 and 14 by name")
        << "11, 14"
        << "01,14,1,2,3,4,5,6,"
        << QStringList{"增值税电子普通发票（通行费）", "1", "2", "3", "4", "5"};
    // A fully digital invoice whose code writes a blank for each empty
    // field (成品油, 2023): the scanner's text and the file's code alike.
    const QStringList blankless = {
        "电子发票（普通发票）", "", "23952000000059262590", "293.20", "20231223", ""};
    QTest::newRow("32, blanks as empty fields")
        << "32"
        << "01,32, ,23952000000059262590,293.20,20231223, ,0D5B" << blankless;
    QTest::newRow("32, several blanks, full-width commas")
        << "32" << QStringLiteral("01，32，  ，23952000000059262590，293.20，20231223，   ，0D5B")
        << blankless;
    QTest::newRow("32, a tab as a field")
        << "32"
        << "01,32,\t,23952000000059262590,293.20,20231223,,0D5B" << QStringList();
    QTest::newRow("32, an ideographic blank as a field")
        << "32" << QStringLiteral("01,32,\u3000,23952000000059262590,293.20,20231223,,0D5B")
        << QStringList();
    QTest::newRow("the three stay accepted")
        << "32"
        << "01,04,1,2,3,4,5,6," << QStringList{"增值税普通发票", "1", "2", "3", "4", "5"};
}

void TestQrPayload::enabledTypes()
{
    QFETCH(QString, types);
    QFETCH(QString, payload);
    QFETCH(QStringList, fields);
    const InvoiceTypes enabled =
        types.isEmpty() ? InvoiceTypes() : InvoiceTypes::fromSetting(types, "user.ini");
    const auto p = QrPayload::parse(payload, enabled);
    QCOMPARE(p.has_value(), !fields.isEmpty());
    if (p)
        QCOMPARE(
            QStringList({p->typeName, p->code, p->number, p->amount, p->issueDate, p->checkCode}),
            fields);
}

void TestQrPayload::refusalSaysWhy_data()
{
    QTest::addColumn<QString>("types");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("refusal"); // empty: accepted

    QTest::newRow("accepted") << ""
                              << "01,10,033001,1,100.00,20210316,1,A,"
                              << "";
    QTest::newRow("garbled") << ""
                             << "01,10,0330"
                             << "不是发票二维码";
    QTest::newRow("empty") << ""
                           << ""
                           << "不是发票二维码";
    QTest::newRow("a blank after a comma") << ""
                                           << "01, 10,033001,1,100.00,20210316,1,A,"
                                           << "不是发票二维码";
    QTest::newRow("a blank before a comma") << ""
                                            << "01,10,033001 ,1,100.00,20210316,1,A,"
                                            << "不是发票二维码";
    QTest::newRow("type 11 not enabled") << ""
                                         << "01,11,033001,1,100.00,20210316,1,A,"
                                         << "未启用的发票类型：11";
    QTest::newRow("31 not enabled, seven separators")
        << ""
        << "01,31,,26612000001370829032,10.00,20260711,,X"
        << "未启用的发票类型：31";
    QTest::newRow("08 enabled, six separators") << "08"
                                                << "01,08,044001900311,12345678,5.00,20210316,99"
                                                << "不是发票二维码";
    QTest::newRow("a letter O in the number") << ""
                                              << "01,10,033001900211,1000O103,100.00,20210316,1,A"
                                              << "不是发票二维码：发票号码含非数字字符";
    QTest::newRow("a letter l in the code") << ""
                                            << "01,10,0330019002l1,10000103,100.00,20210316,1,A,"
                                            << "不是发票二维码：发票代码含非数字字符";
    QTest::newRow("a blank inside the number") << ""
                                               << "01,10,033001900211,1000 103,100.00,20210316,1,A,"
                                               << "不是发票二维码：发票号码含非数字字符";
    const QString accepted = QStringLiteral("01,10,033001,1,100.00,20210316,1,A,");
    QTest::newRow("1,000 characters")
        << "" << accepted + QString(1000 - accepted.size(), QLatin1Char('A')) << "";
    QTest::newRow("1,001 characters")
        << "" << accepted + QString(1001 - accepted.size(), QLatin1Char('A'))
        << "扫描内容超过1000个字符，不是发票二维码";
    // Characters, not UTF-16 units: one outside the BMP is two units.
    QString wide = accepted;
    while (wide.toUcs4().size() < 1000)
        wide += QStringLiteral("𠀀");
    QTest::newRow("1,000 characters outside the BMP") << "" << wide << "";
    QTest::newRow("1,001 characters outside the BMP")
        << "" << wide + QStringLiteral("𠀀") << "扫描内容超过1000个字符，不是发票二维码";
}

// The scan window and the batch say why a text was not taken.
void TestQrPayload::refusalSaysWhy()
{
    QFETCH(QString, types);
    QFETCH(QString, payload);
    QFETCH(QString, refusal);
    const InvoiceTypes enabled =
        types.isEmpty() ? InvoiceTypes() : InvoiceTypes::fromSetting(types, "user.ini");
    QCOMPARE(QrPayload::refusal(payload, enabled), refusal);
    QCOMPARE(QrPayload::parse(payload, enabled).has_value(), refusal.isEmpty());
}

void TestQrPayload::setting_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("digital");
    QTest::addColumn<QString>("diagnostic");
    QTest::newRow("no section") << QByteArray("[Info]\ncorpname=x\n") << false << "";
    QTest::newRow("sample") << QByteArray("[Claims]\ntypes = 08,31,32\n") << true << "";
    QTest::newRow("full-width commas and blanks")
        << QStringLiteral("[Claims]\ntypes = 08 ， 32\n").toUtf8() << true << "";
    QTest::newRow("unknown code") << QByteArray("[Claims]\ntypes = 08,99,32\n") << true
                                  << "Unknown invoice type in %1: 99";
    QTest::newRow("only unknown") << QByteArray("[Claims]\ntypes = 3 2\n") << false
                                  << "Unknown invoice type in %1: 3 2";
}

void TestQrPayload::setting()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, digital);
    QFETCH(QString, diagnostic);
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("config/user.ini"));
    testing_support::writeFile(path, ini);
    testing_support::CapturedStdout out;
    const InvoiceTypes types = InvoiceTypes::load(path);
    const QString printed = out.text().trimmed();
    QCOMPARE(types.acceptsFullyDigital(), digital);
    QCOMPARE(printed, diagnostic.isEmpty() ? QString() : diagnostic.arg(path));
}

QTEST_GUILESS_MAIN(TestQrPayload)
#include "test_qr_payload.moc"
