#include "mail/imap_mailbox.h"
#include "support/imap_server.h"

#include <QtTest>

#include <memory>

namespace {

QByteArray mailNumbered(int n)
{
    return "From: seller@example.cn\r\nTo: finance@example.cn\r\nSubject: invoice " +
           QByteArray::number(n) +
           "\r\nDate: Mon, 04 Jan 2027 10:00:00 +0800\r\nMIME-Version: 1.0\r\n"
           "Content-Type: application/pdf; name=\"a.pdf\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjcK\r\n";
}

} // namespace

// The mailbox on a real IMAP server (dovecot on loopback): listed and read
// without a change to it, its certificate checked, its login refused with
// the reason.
class TestImapMailbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listedAndReadLeavingItAsItWas();
    void certificateChecked_data();
    void certificateChecked();
    void wrongCodeRefused();
    void largeMailInPieces();
    void markedReadWhereAsked();

private:
    ImapMailbox::Settings settings() const
    {
        ImapMailbox::Settings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = m_server->port();
        s.user = QLatin1String(testing_support::ImapServer::kUser);
        s.password = QLatin1String(testing_support::ImapServer::kPassword);
        s.caFile = m_server->certificate();
        s.timeoutSeconds = 10;
        return s;
    }

    std::unique_ptr<testing_support::ImapServer> m_server;
};

void TestImapMailbox::initTestCase()
{
    m_server = std::make_unique<testing_support::ImapServer>();
    QVERIFY2(m_server->ok(), qPrintable(m_server->error()));
    for (int n = 1; n <= 3; ++n)
        m_server->deliver(mailNumbered(n));
}

void TestImapMailbox::listedAndReadLeavingItAsItWas()
{
    ImapMailbox mailbox(settings());
    const auto listing = mailbox.list(QDate());
    QVERIFY2(listing.ok(), qPrintable(listing.error() + '\n' + m_server->log()));
    QVERIFY(listing->uidValidity > 0);
    QCOMPARE(listing->uids, (std::vector<quint32>{1, 2, 3}));
    for (const quint32 uid : listing->uids) {
        const auto mail = mailbox.fetch(uid);
        QVERIFY2(mail.ok(), qPrintable(mail.error()));
        QCOMPARE(*mail, mailNumbered(int(uid)));
    }
    QVERIFY(!mailbox.fetch(99).ok());
    // Nothing is marked read, on the same connection or a new one.
    QCOMPARE(m_server->fileFlags(), (QStringList{"", "", ""}));
    const auto again = ImapMailbox(settings()).list(QDate(2999, 1, 1));
    QVERIFY(again.ok());
    QCOMPARE(again->uidValidity, listing->uidValidity);
    QVERIFY(again->uids.empty()); // nothing received since then
}

void TestImapMailbox::certificateChecked_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("the system's authorities only") << "system" << false;
    QTest::newRow("its own authority named") << "ca" << true;
    QTest::newRow("its key pinned") << "pin" << true;
    QTest::newRow("another key pinned") << "other" << false;
}

// A self-signed certificate is refused with the reason unless the settings
// name it.
void TestImapMailbox::certificateChecked()
{
    QFETCH(QString, how);
    QFETCH(bool, trusted);
    ImapMailbox::Settings s = settings();
    if (how != QLatin1String("ca"))
        s.caFile.clear();
    if (how == QLatin1String("pin"))
        s.pinnedKey = m_server->pinnedKey();
    if (how == QLatin1String("other"))
        s.pinnedKey = QStringLiteral("sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    const auto listing = ImapMailbox(s).list(QDate());
    QCOMPARE(listing.ok(), trusted);
    if (!trusted)
        QVERIFY2(listing.error().startsWith(QStringLiteral("邮箱服务器的证书未通过验证")),
                 qPrintable(listing.error()));
}

void TestImapMailbox::wrongCodeRefused()
{
    ImapMailbox::Settings s = settings();
    s.password = QStringLiteral("wrong");
    const auto listing = ImapMailbox(s).list(QDate());
    QVERIFY(!listing.ok());
    QVERIFY2(listing.error().startsWith(QStringLiteral("邮箱拒绝登录")),
             qPrintable(listing.error()));
}

// A mail of megabytes comes whole, read in pieces, with a line far longer
// than mail programs write (an attachment's base64 unbroken).
void TestImapMailbox::largeMailInPieces()
{
    QByteArray body = QByteArray(150 * 1024, 'A') + "\r\n";
    for (int i = 0; body.size() < 1500 * 1024; ++i)
        body += QByteArray::number(i).toBase64() + "\r\n";
    const QByteArray mail = "Subject: large\r\nMIME-Version: 1.0\r\n"
                            "Content-Type: text/plain\r\n\r\n" +
                            body;
    m_server->deliver(mail);
    ImapMailbox mailbox(settings());
    const auto listing = mailbox.list(QDate());
    QVERIFY(listing.ok() && !listing->uids.empty());
    const auto fetched = mailbox.fetch(listing->uids.back());
    QVERIFY2(fetched.ok(), qPrintable(fetched.error()));
    QCOMPARE(fetched->size(), mail.size());
    QCOMPARE(*fetched, mail);
}

// The one change a setting may ask for: taken mail marked read.
void TestImapMailbox::markedReadWhereAsked()
{
    ImapMailbox mailbox(settings());
    const auto done = mailbox.markRead({1, 3});
    QVERIFY2(done.ok(), qPrintable(done.error()));
    QCOMPARE(m_server->fileFlags().count(QStringLiteral("S")), 2);
}

QTEST_GUILESS_MAIN(TestImapMailbox)
#include "test_imap_mailbox.moc"
