#include "mail/mailbox_settings.h"
#include "support/test_support.h"

#include <QtTest>

// The [Mailbox] section as a user writes it: the defaults, STARTTLS's port,
// and each wrong value named, never a password.
class TestMailboxSettings : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
};

void TestMailboxSettings::read_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QString>("read"); // host port security folder since links pin
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("no section") << QByteArray("[Info]\ncorpname = x\n") << " 993 tls INBOX   "
                                << QStringList();
    QTest::newRow("a 163 mailbox")
        << QByteArray("[Mailbox]\nhost = imap.163.com\nuser = finance@163.com\n"
                      "since = 2026-12-01\nlinks = DL.example.cn, fp.example.com\n")
        << "imap.163.com 993 tls INBOX 2026-12-01 dl.example.cn,fp.example.com " << QStringList();
    QTest::newRow("starttls on its port, a folder, a pinned key")
        << QByteArray("[Mailbox]\nhost = mail.corp\nuser = f\nsecurity = STARTTLS\n"
                      "folder = 发票\nfingerprint = sha256//AAAA\n")
        << "mail.corp 143 starttls 发票   sha256//AAAA" << QStringList();
    QTest::newRow("wrong values named")
        << QByteArray("[Mailbox]\nhost = h\nuser = u\nsecurity = ssl\nport = 99999\n"
                      "since = yesterday\nfingerprint = AB:CD\n")
        << "h 993 tls INBOX   "
        << QStringList{"security = ssl：应为 tls 或 starttls，按 tls 连接",
                       "port = 99999：不是端口号", "since = yesterday：不是日期（yyyy-MM-dd）",
                       "fingerprint：应为 sha256// 加公钥摘要的 base64"};
}

void TestMailboxSettings::read()
{
    QFETCH(QByteArray, section);
    QFETCH(QString, read);
    QFETCH(QStringList, problems);
    const testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("user.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(section) == section.size());
    file.close();
    const MailboxSettings s = MailboxSettings::load(path);
    QCOMPARE(QStringList({s.imap.host, QString::number(s.imap.port),
                          s.imap.security == ImapMailbox::Security::Tls ? "tls" : "starttls",
                          s.imap.folder, s.since.toString(Qt::ISODate), s.links.join(','),
                          s.imap.pinnedKey})
                 .join(' '),
             read);
    QCOMPARE(s.problems, problems);
    QVERIFY(s.imap.password.isEmpty());
    QCOMPARE(s.configured(), !s.imap.host.isEmpty());
}

QTEST_GUILESS_MAIN(TestMailboxSettings)
#include "test_mailbox_settings.moc"
