#include "mail/mail_message.h"
#include "support/mail_files.h"

#include <QtTest>

namespace {

using testing_support::attachedFile;
using testing_support::encodedWord;
using testing_support::inCharset;
using testing_support::mixedMail;

const QByteArray kPdf = "%PDF-1.7\n% an invoice\n";

} // namespace

class TestMailMessage : public QObject
{
    Q_OBJECT

private slots:
    void namesAsMailWritesThem_data();
    void namesAsMailWritesThem();
    void partsNestedAndLinks();
    void largeAttachmentNamedNotRead();
    void notAMail();
};

void TestMailMessage::namesAsMailWritesThem_data()
{
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("name");
    const QString name = QStringLiteral("发票（餐饮）.pdf");
    for (const char* charset : {"UTF-8", "GB2312", "GBK", "GB18030", "Big5"}) {
        const QString written = QByteArray(charset) == "Big5" ? QStringLiteral("發票.pdf") : name;
        QTest::addRow("an encoded word in %s", charset)
            << "attachment; filename=\"" + encodedWord(charset, written) + "\"" << written;
    }
    QByteArray percent;
    for (const char c : inCharset("GB18030", name))
        percent += "%" + QByteArray::number(uchar(c), 16).toUpper();
    QTest::newRow("RFC 2231 in GB18030") << "attachment; filename*=GB18030''" + percent << name;
    QTest::newRow("RFC 2231 in pieces")
        << QByteArray("attachment;\r\n filename*0*=UTF-8''%E5%8F%91%E7%A5%A8;\r\n filename*1=.pdf")
        << QStringLiteral("发票.pdf");
    QTest::newRow("raw GB18030 bytes")
        << "attachment; filename=\"" + inCharset("GB18030", name) + "\"" << name;
    QTest::newRow("a folder in the name")
        << QByteArray("attachment; filename=\"..\\\\..\\\\a.pdf\"") << QStringLiteral("a.pdf");
}

// The attachment's name decoded however the mail program wrote it; the
// sender's and subject's encoded words too; the content decoded.
void TestMailMessage::namesAsMailWritesThem()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QString, name);
    const auto read = MailMessage::parse(
        mixedMail("Subject: " + encodedWord("GBK", QStringLiteral("十二月发票")) + "\r\n",
                  {attachedFile("application/pdf", disposition, kPdf)}));
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QCOMPARE(read->attachments.size(), size_t(1));
    QCOMPARE(read->attachments[0].name, name);
    QCOMPARE(read->attachments[0].bytes, kPdf);
    QCOMPARE(read->sender, QStringLiteral("张三 <zhang@example.cn>"));
    QCOMPARE(read->subject, QStringLiteral("十二月发票"));
    QCOMPARE(read->source(),
             QStringLiteral("张三 <zhang@example.cn>，十二月发票，2027-01-04 10:00"));
}

// Attachments in a multipart inside the mail and in an attached mail, a
// quoted-printable one, the text's links each once; the text itself is no
// attachment.
void TestMailMessage::partsNestedAndLinks()
{
    const QByteArray inner =
        "From: seller@example.cn\r\nSubject: inner\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b3\"\r\n\r\n--b3\r\n" +
        attachedFile("application/ofd", "attachment; filename=\"b.ofd\"", "PK") + "--b3--\r\n";
    const QByteArray alternative =
        "Content-Type: multipart/alternative; boundary=\"b2\"\r\n\r\n--b2\r\n"
        "Content-Type: text/plain; charset=GB18030\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
        inCharset("GB18030", QStringLiteral("下载：https://dl.example.cn/fp?id=1&k=2。\r\n")) +
        "--b2\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
        "<a href=\"https://dl.example.cn/fp?id=1&amp;k=2\">下载</a>"
        " <a href='http://other.example.cn/x.pdf'>x</a>\r\n--b2--\r\n";
    const QByteArray quoted = "Content-Type: text/xml; name=\"c.xml\"\r\n"
                              "Content-Disposition: attachment\r\n"
                              "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                              "<EInvoice a=3D\"1\"/>=\r\n";
    const auto read = MailMessage::parse(mixedMail(
        "Subject: x\r\n",
        {alternative, attachedFile("application/pdf", "attachment; filename=\"a.pdf\"", kPdf),
         "Content-Type: message/rfc822\r\n\r\n" + inner, quoted}));
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QStringList names;
    for (const auto& a : read->attachments)
        names << a.name + ' ' + a.type + ' ' + QString::fromLatin1(a.bytes);
    QCOMPARE(names,
             (QStringList{"a.pdf application/pdf " + QString::fromLatin1(kPdf),
                          "b.ofd application/ofd PK", "c.xml text/xml <EInvoice a=\"1\"/>"}));
    QCOMPARE(read->links,
             (QStringList{"https://dl.example.cn/fp?id=1&k=2", "http://other.example.cn/x.pdf"}));
}

void TestMailMessage::largeAttachmentNamedNotRead()
{
    const auto read = MailMessage::parse(
        mixedMail("Subject: big\r\n",
                  {attachedFile("application/pdf", "attachment; filename=\"big.pdf\"",
                                QByteArray(3000, 'x')),
                   attachedFile("application/pdf", "attachment; filename=\"small.pdf\"", kPdf)}),
        1024);
    QVERIFY(read.ok());
    QCOMPARE(read->attachments.size(), size_t(1));
    QCOMPARE(read->attachments[0].name, QStringLiteral("small.pdf"));
    QCOMPARE(read->skipped, QStringList{QStringLiteral("big.pdf（0.0 MB）")});
}

void TestMailMessage::notAMail()
{
    const auto read = MailMessage::parse(QByteArray());
    QVERIFY(!read.ok());
    QCOMPARE(read.error(), QStringLiteral("不是可读的邮件"));
}

QTEST_GUILESS_MAIN(TestMailMessage)
#include "test_mail_message.moc"
