#include "mail/mail_collector.h"
#include "support/einvoice_files.h"
#include "support/imap_server.h"
#include "support/mail_files.h"

#include <QtTest>

#include <memory>

namespace {

using testing_support::attachedFile;
using testing_support::encodedWord;
using testing_support::mixedMail;
using testing_support::textPart;

const QByteArray kPdf = "%PDF-1.7\n% an invoice\n";
const QByteArray kXml = "<?xml version=\"1.0\"?><EInvoice/>";

QByteArray ofd()
{
    return testing_support::zipArchive({{"OFD.xml", testing_support::ofdRoot({})}});
}

// A ZIP of three invoices and a note, as an issuer's platform hands them out.
QByteArray threeInvoices()
{
    return testing_support::zipArchive({{"发票/a.pdf", kPdf},
                                        {"发票/b.ofd", ofd()},
                                        {"发票/c.xml", kXml},
                                        {"说明.txt", "just a note"}});
}

QByteArray withZip()
{
    return mixedMail(
        "Subject: " + encodedWord("GB18030", QStringLiteral("三张发票")) + "\r\n",
        {textPart(QStringLiteral("见附件")),
         attachedFile("application/zip", "attachment; filename=\"发票.zip\"", threeInvoices())});
}

QByteArray withPdf(const QString& name)
{
    return mixedMail(
        "Subject: pdf\r\n",
        {attachedFile("application/octet-stream",
                      "attachment; filename=\"" + encodedWord("GB18030", name) + "\"", kPdf),
         attachedFile("application/msword", "attachment; filename=\"合同.doc\"",
                      "\xD0\xCF\x11\xE0 not an invoice")});
}

QByteArray onlyALink()
{
    return mixedMail("Subject: link\r\n",
                     {textPart(QStringLiteral("下载发票：https://dl.example.cn/fp?id=7"))});
}

QByteArray nothing()
{
    return mixedMail("Subject: hello\r\n", {textPart(QStringLiteral("你好"))});
}

} // namespace

// The invoice files of a mailbox's mails: by content, from inside ZIPs, the
// mail named; a mail with none but a link listed with it; taken mails passed
// over while the folder is the same.
class TestMailCollector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filesOfAMail();
    void collectedFromTheMailbox();

private:
    std::unique_ptr<testing_support::ImapServer> m_server;
};

void TestMailCollector::initTestCase()
{
    m_server = std::make_unique<testing_support::ImapServer>();
    QVERIFY2(m_server->ok(), qPrintable(m_server->error()));
    for (const QByteArray& m :
         {withPdf(QStringLiteral("餐饮发票.pdf")), withZip(), onlyALink(), nothing()})
        m_server->deliver(m);
}

void TestMailCollector::filesOfAMail()
{
    const auto zip = MailMessage::parse(withZip());
    QVERIFY(zip.ok());
    const MailCollector::Mail fromZip = MailCollector::filesOf(*zip, 7);
    QStringList names;
    for (const auto& f : fromZip.files)
        names << f.name;
    QCOMPARE(names, (QStringList{"发票.zip/a.pdf", "发票.zip/b.ofd", "发票.zip/c.xml"}));
    QCOMPARE(fromZip.files[1].bytes, ofd());
    QCOMPARE(fromZip.skipped, QStringList{"发票.zip/说明.txt"});
    QCOMPARE(fromZip.source, QStringLiteral("张三 <zhang@example.cn>，三张发票，2027-01-04 10:00"));
    QVERIFY(fromZip.links.isEmpty());

    const auto pdf = MailMessage::parse(withPdf(QStringLiteral("餐饮发票.pdf")));
    const MailCollector::Mail fromPdf = MailCollector::filesOf(*pdf, 8);
    QCOMPARE(fromPdf.files.size(), size_t(1));
    QCOMPARE(fromPdf.files[0].name, QStringLiteral("餐饮发票.pdf")); // by content, not type
    QCOMPARE(fromPdf.skipped, QStringList{"合同.doc"});

    const MailCollector::Mail link = MailCollector::filesOf(*MailMessage::parse(onlyALink()), 9);
    QVERIFY(link.files.empty());
    QCOMPARE(link.links, QStringList{"https://dl.example.cn/fp?id=7"});
}

void TestMailCollector::collectedFromTheMailbox()
{
    MailboxSettings settings;
    settings.imap = m_server->mailbox();
    settings.imap.password = QLatin1String(testing_support::ImapServer::kPassword);
    ImapMailbox mailbox(settings.imap);
    int progress = 0;
    LongAction::Control control{[&progress](int done) { progress = done; }, nullptr};
    const auto all = MailCollector::collect(mailbox, settings, {}, control);
    QVERIFY2(all.ok(), qPrintable(all.error()));
    QCOMPARE(all->looked, 4);
    QCOMPARE(progress, 4);
    QStringList found;
    for (const auto& m : all->mails)
        found << QStringLiteral("%1 %2 %3").arg(m.uid).arg(m.files.size()).arg(m.links.size());
    QCOMPARE(found, (QStringList{"1 1 0", "2 3 0", "3 0 1"})); // the fourth holds nothing

    // Taken mails are passed over in the same folder, looked at again in a renumbered one.
    const quint32 validity = all->uidValidity;
    const auto takenUnder = [](quint32 kept) {
        return [kept](quint32 v) { return v == kept ? QSet<quint32>{1, 2} : QSet<quint32>{}; };
    };
    const auto rest = MailCollector::collect(mailbox, settings, takenUnder(validity), control);
    QVERIFY(rest.ok());
    QCOMPARE(rest->looked, 2);
    QCOMPARE(rest->mails.size(), size_t(1));
    QCOMPARE(rest->mails[0].uid, quint32(3));
    const auto renumbered =
        MailCollector::collect(mailbox, settings, takenUnder(validity + 1), control);
    QVERIFY(renumbered.ok());
    QCOMPARE(renumbered->looked, 4);
    // Nothing was marked read.
    QCOMPARE(m_server->fileFlags(), (QStringList{"", "", "", ""}));
}

QTEST_GUILESS_MAIN(TestMailCollector)
#include "test_mail_collector.moc"
