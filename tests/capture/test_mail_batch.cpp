#include "capture/batch_window.h"
#include "capture/claim_batch.h"
#include "support/check_service_double.h"
#include "support/einvoice_files.h"
#include "support/imap_server.h"
#include "support/mail_files.h"
#include "support/sample_invoice.h"
#include "support/test_support.h"
#include "support/widgets.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using testing_support::attachedFile;
using testing_support::child;
using testing_support::encodedWord;
using testing_support::mixedMail;

namespace {

QByteArray invoiceXml(const char* number)
{
    testing_support::XmlSample xml;
    xml.number = QLatin1String(number);
    return xml.bytes();
}

} // namespace

// 收取邮件发票 in the batch window: the mailbox's invoice files as lines
// named after their mails, the duplicate marked, a link listed; after
// 全部报销 the mails are taken and collecting again offers nothing; the
// authorisation code asked once and kept in the secret store, no file.
class TestMailBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void collectedClaimedAndTaken();
    void setAsideByDeletingItsLines();

private:
    std::unique_ptr<testing_support::ImapServer> m_server;
};

void TestMailBatch::initTestCase()
{
    m_server = std::make_unique<testing_support::ImapServer>();
    QVERIFY2(m_server->ok(), qPrintable(m_server->error()));
    m_server->deliver(
        mixedMail("Subject: " + encodedWord("GB18030", QStringLiteral("住宿发票")) + "\r\n",
                  {attachedFile("text/xml",
                                "attachment; filename=\"" +
                                    encodedWord("GB18030", QStringLiteral("住宿费.xml")) + "\"",
                                invoiceXml("24322000000489101801")),
                   attachedFile("application/msword", "attachment; filename=\"合同.doc\"",
                                "\xD0\xCF\x11\xE0 not an invoice")}));
    m_server->deliver(
        mixedMail("Subject: three\r\n",
                  {attachedFile("application/zip", "attachment; filename=\"fp.zip\"",
                                testing_support::zipArchive(
                                    {{"a.xml", invoiceXml("24322000000489101802")},
                                     {"b.xml", invoiceXml("24322000000489101803")},
                                     {"c.xml", invoiceXml("24322000000489101804")}}))}));
    m_server->deliver(mixedMail("Subject: again\r\n",
                                {attachedFile("text/xml", "attachment; filename=\"old.xml\"",
                                              invoiceXml("24322000000489101805"))}));
    m_server->deliver(mixedMail(
        "Subject: link\r\n",
        {testing_support::textPart(QStringLiteral("请下载：https://dl.example.cn/fp?id=9"))}));
}

void TestMailBatch::collectedClaimedAndTaken()
{
    const testing_support::TempFolder folder;
    const Ledger ledger(folder.file(QStringLiteral("DB/m.db")));
    ledger.create();
    // The third mail's invoice was claimed before.
    QVERIFY(ledger
                .insertClaimOnce({QString(), QStringLiteral("24322000000489101805"),
                                  QStringLiteral("20000.00"), QStringLiteral("20241205"), QString(),
                                  QStringLiteral("王五"), QStringLiteral("20261201"),
                                  QStringLiteral("赵六"), QString(), QString()})
                .empty());
    testing_support::ScriptedUi ui;
    const testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"fpztDm":"0"}})");
    const InvoiceTypes types = InvoiceTypes::fromSetting("31,32", "user.ini");
    BatchWindow::Mailbox mailbox;
    mailbox.settings.imap = m_server->mailbox();
    std::shared_ptr<SecretStore> secrets = SecretStore::inMemory();
    mailbox.secrets = secrets;
    BatchWindow window(
        ledger,
        CaptureDecision(ledger, OnlineCheck(QStringLiteral("127.0.0.1"), quint16(service.port)),
                        testing_support::kSampleTaxnum, types),
        InvoiceFile(QrPayload::rule(types)), types, ui.seams(), QString(), CostLists(), mailbox);
    ui.answers.push_back(QLatin1String(testing_support::ImapServer::kPassword));
    window.collectMail();
    QTRY_VERIFY_WITH_TIMEOUT(!window.collecting(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!window.batch().checking(), 20000);
    QCOMPARE(ui.questions.size(), size_t(1));
    QVERIFY(ui.questions[0].secret);
    QVERIFY2(ui.notices.lastText().startsWith(
                 QStringLiteral("以下附件不是发票文件或过大，未收取：\n合同.doc（张三")),
             qPrintable(ui.notices.lastText()));

    QStringList lines;
    for (int row = 0; row < window.batch().size(); ++row)
        lines << window.batch().line(row).source.section(QLatin1Char('<'), 0, 0) + '|' +
                     window.batch().statusText(row).left(6);
    QCOMPARE(lines, (QStringList{"住宿费.xml（张三 |可报销", "fp.zip/a.xml（张三 |可报销",
                                 "fp.zip/b.xml（张三 |可报销", "fp.zip/c.xml（张三 |可报销",
                                 "old.xml（张三 |已于 202", "张三 |未能读取（邮"}));
    QVERIFY(window.batch().statusText(5).contains(QStringLiteral("https://dl.example.cn/fp?id=9")));

    child<QLineEdit>(&window, "lineEdit_claimant")->setText(QStringLiteral("张三"));
    window.claimAll();
    QVERIFY(window.batch().totals().stored);
    const QString key = mailbox.settings.key();
    const quint32 validity = window.batch().line(0).mail->uidValidity;
    QCOMPARE(ledger.mailsTaken(key, validity), (std::vector<quint32>{1, 2, 3, 4}));
    QCOMPARE(secrets->read(key).value_or(QString()),
             QLatin1String(testing_support::ImapServer::kPassword));

    // Again: nothing new, and the code is not asked for again.
    window.collectMail();
    QTRY_VERIFY_WITH_TIMEOUT(!window.collecting(), 20000);
    QCOMPARE(ui.questions.size(), size_t(1));
    QCOMPARE(ui.notices.lastText(), QStringLiteral("没有新的邮件发票（查看了 0 封邮件）"));
    QCOMPARE(m_server->fileFlags(), (QStringList{"", "", "", ""}));
}

// A mail whose lines are all deleted is set aside when the clerk says so,
// and not offered again.
void TestMailBatch::setAsideByDeletingItsLines()
{
    m_server->deliver(mixedMail("Subject: private\r\n",
                                {attachedFile("text/xml", "attachment; filename=\"p.xml\"",
                                              invoiceXml("24322000000489101806"))}));
    const testing_support::TempFolder folder;
    const Ledger ledger(folder.file(QStringLiteral("DB/m.db")));
    ledger.create();
    testing_support::ScriptedUi ui;
    const testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"fpztDm":"0"}})");
    const InvoiceTypes types = InvoiceTypes::fromSetting("31,32", "user.ini");
    BatchWindow::Mailbox mailbox;
    mailbox.settings.imap = m_server->mailbox();
    mailbox.settings.since = QDate(2020, 1, 1);
    mailbox.secrets = SecretStore::inMemory();
    mailbox.secrets->write(mailbox.settings.key(),
                           QLatin1String(testing_support::ImapServer::kPassword));
    BatchWindow window(
        ledger,
        CaptureDecision(ledger, OnlineCheck(QStringLiteral("127.0.0.1"), quint16(service.port)),
                        testing_support::kSampleTaxnum, types),
        InvoiceFile(QrPayload::rule(types)), types, ui.seams(), QString(), CostLists(), mailbox);
    window.collectMail();
    QTRY_VERIFY_WITH_TIMEOUT(!window.collecting(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!window.batch().checking(), 20000);
    // This register took nothing yet: all five mails are offered; the last is the new one.
    const int rows = window.batch().size();
    QVERIFY(rows >= 1);
    const ClaimBatch::MailRef last = *window.batch().line(rows - 1).mail;
    auto* table = child<QTableWidget>(&window, "batchTable");
    table->setCurrentCell(rows - 1, 0);
    table->selectRow(rows - 1);
    ui.notices.answers.push_back(true); // 记为不报销
    window.removeChosen();              // what Delete does
    QCOMPARE(window.batch().size(), rows - 1);
    QVERIFY(ui.notices.lastText().startsWith(QStringLiteral("删除的行来自 1 封邮件")));
    QCOMPARE(ledger.mailsTaken(last.mailbox, last.uidValidity), std::vector<quint32>{last.uid});
}

QTEST_MAIN(TestMailBatch)
#include "test_mail_batch.moc"
