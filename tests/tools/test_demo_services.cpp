// The demo's services answer the program's own clients as the program expects.
#include "app/news_items.h"
#include "capture/check_questions.h"
#include "check/online_check.h"
#include "einvoice/invoice_file.h"
#include "invoice/qr_payload.h"
#include "reconcile/invoice_list.h"
#include "service/service_client.h"
#include "support/test_support.h"
#include "tools/demo_invoices.h"
#include "tools/demo_services.h"

#include <QtTest>

using Outcome = check_questions::Answer;
Q_DECLARE_METATYPE(Outcome)

class TestDemoServices : public QObject
{
    Q_OBJECT

private slots:
    void hostAnswersVersionAndNews();
    void checkAnswers_data();
    void checkAnswers();
    void sampleFilesAreInvoices();
};

void TestDemoServices::hostAnswersVersionAndNews()
{
    DemoServices demo(QStringLiteral("1.0.0"));
    const ServiceClient client(QStringLiteral("127.0.0.1"), demo.hostPort(), 2);
    const auto version = client.exchange("checkClientVersion", ServiceClient::kVersionReplyBytes);
    QVERIFY(version);
    QCOMPARE(QString::fromStdString(version->get<std::string>()), QStringLiteral("1.0.0"));
    const auto news = client.exchange("news", ServiceClient::kNewsReplyBytes);
    QVERIFY(news);
    const auto labels = news_items::labels(*news);
    QVERIFY(labels);
    QVERIFY(labels->size() >= 3);
    QVERIFY(labels->at(0).startsWith(QStringLiteral("<a href='https://")));
}

void TestDemoServices::checkAnswers_data()
{
    QTest::addColumn<int>("sample");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("notice"); // empty: none
    QTest::newRow("clean") << 0 << Outcome::Proceed << "";
    QTest::newRow("another buyer")
        << 1 << Outcome::NotOwn
        << "当前发票信息非本企业发票请核对！\n购买方纳税人识别号：913301000000000002";
    QTest::newRow("different amount") << 2 << Outcome::Proceed
                                      << "提示信息：检测到发票金额可能有误！是否仍要进行报销操作\n"
                                         "二维码金额：200.00，核验金额：180.00";
    QTest::newRow("anomaly remark")
        << 3 << Outcome::Proceed
        << "提示信息：检测到该发票可能存在异常！是否仍要进行报销操作\n核验结果：该发票已被红冲";
    QTest::newRow("fully digital") << 4 << Outcome::Proceed << "";
}

void TestDemoServices::checkAnswers()
{
    QFETCH(int, sample);
    QFETCH(Outcome, outcome);
    QFETCH(QString, notice);
    DemoServices demo(QStringLiteral("1.0.0"));
    const auto invoice =
        QrPayload::parse(QString::fromUtf8(DemoServices::kSamples[sample].payload),
                         InvoiceTypes::fromSetting(QStringLiteral("08,31,32"), "user.ini"));
    QVERIFY(invoice);
    testing_support::NoticeScript notices;
    const OnlineCheck check(QStringLiteral("127.0.0.1"), demo.checkPort());
    const OnlineCheck::Invoice asked{invoice->code, invoice->number, invoice->amount,
                                     invoice->issueDate, invoice->checkCode};
    const auto found =
        check.findings(check.fetch(asked), asked, QString::fromUtf8(DemoServices::kTaxnum));
    QCOMPARE(check_questions::ask(found, notices.asker()), outcome);
    QCOMPARE(notices.texts(), notice.isEmpty() ? QStringList() : QStringList{notice});
}

// The sample e-invoice files read as invoices of the company, but one of
// another buyer; one repeats another, as a batch may; the tickets' tax is
// reckoned from what carries VAT.
void TestDemoServices::sampleFilesAreInvoices()
{
    const testing_support::TempFolder folder;
    const QStringList files = demo_invoices::write(QDir(folder.path()));
    QCOMPARE(files.size(), 7);
    const InvoiceFile reader(
        QrPayload::rule(InvoiceTypes::fromSetting(QStringLiteral("31,32,51,61"), "user.ini")));
    QSet<QString> payloads;
    int others = 0;
    QStringList ticketTax;
    for (const QString& path : files) {
        const InvoiceFile::Read read = reader.read(path);
        QVERIFY2(read.ok(), qPrintable(path));
        payloads.insert(read->payload);
        others += read->buyerTaxnum != QString::fromUtf8(DemoServices::kTaxnum);
        if (!read->trip.isEmpty() || read->payload.startsWith(QLatin1String("01,61,")))
            ticketTax << read->tax;
    }
    QCOMPARE(payloads.size(), 6);
    QCOMPARE(others, 1);
    QCOMPARE(ticketTax, (QStringList{"45.66", "102.39"})); // 553 × 9/109; (1130 + 110) × 9/109

    // The platform's list beside them: the company's own samples, one more,
    // and a reversal, read as 对账 reads it.
    const Result<InvoiceList> list =
        InvoiceList::load(demo_invoices::writeList(QDir(folder.path())));
    QVERIFY2(list.ok(), qPrintable(list.error()));
    QStringList listed;
    for (const ListedInvoice& i : list->invoices())
        listed << i.number.right(3) + ' ' + i.total + ' ' + i.status;
    QCOMPARE(listed, (QStringList{"101 480.00 正常", "102 36.50 已红冲", "103 128.00 正常",
                                  "105 212.00 正常"}));
}

QTEST_GUILESS_MAIN(TestDemoServices)
#include "test_demo_services.moc"
