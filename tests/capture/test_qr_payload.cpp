#include "capture/qr_payload.h"

#include <QtTest>

class TestQrPayload : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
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
               QString(5000, QLatin1Char('9'))
        << true << usual;
    QTest::newRow("seven separators")
        << "01,10,033001900211,12345678,100.00,20210316,12345678901234567890,ABCD" << false
        << QStringList();
    QTest::newRow("unknown type 11") << "01,11,1,2,3,4,5,6," << false << QStringList();
    QTest::newRow("type with blank") << "01, 10,1,2,3,4,5,6," << false << QStringList();
    QTest::newRow("type 04") << "01,04,1,2,3,4,5,6," << true
                             << QStringList{"增值税普通发票", "1", "2", "3", "4", "5"};
    QTest::newRow("type 01") << ",01,,,,,,," << true
                             << QStringList{"增值税专用发票", "", "", "", "", ""};
    QTest::newRow("adjacent separators give empty amount")
        << "01,10,1,2,,20210316,5,6," << true
        << QStringList{"增值税电子普通发票", "1", "2", "", "20210316", "5"};
    QTest::newRow("nothing trimmed")
        << "01,10, 1 ,2,3,4,5,6," << true
        << QStringList{"增值税电子普通发票", " 1 ", "2", "3", "4", "5"};
    QTest::newRow("outside the BMP")
        << QStringLiteral("𠀋,10,𠀋1,2𠀋,3,4,5𠀋𠀋,6,") << true
        << QStringList{
               "增值税电子普通发票",   QStringLiteral("𠀋1"), QStringLiteral("2𠀋"), "3", "4",
               QStringLiteral("5𠀋𠀋")};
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

QTEST_GUILESS_MAIN(TestQrPayload)
#include "test_qr_payload.moc"
