// An HTTPS server of the test's own stands in for an issuer's download page
// (cpp-httplib's, built with OpenSSL as its pkg-config file says).
#include "mail/link_download.h"

#include <httplib.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <thread>

namespace {

const QByteArray kPdf = "%PDF-1.7\n% an invoice\n";

} // namespace

// Following a mail's link: only to the hosts allowed, over HTTPS with the
// certificate checked, one redirect at most, the size bounded.
class TestLinkDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void allowedHosts_data();
    void allowedHosts();
    void followed_data();
    void followed();

private:
    QString url(const char* path) const
    {
        return QStringLiteral("https://localhost:%1%2").arg(m_port).arg(QLatin1String(path));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<httplib::SSLServer> m_server;
    std::thread m_listening;
    int m_port = 0;
};

void TestLinkDownload::initTestCase()
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                   m_dir.filePath("key.pem"), "-out", m_dir.filePath("cert.pem"), "-days", "2",
                   "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost"});
    QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
    m_server = std::make_unique<httplib::SSLServer>(m_dir.filePath("cert.pem").toUtf8().constData(),
                                                    m_dir.filePath("key.pem").toUtf8().constData());
    QVERIFY(m_server->is_valid());
    m_server->Get("/fp", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Disposition", "attachment; filename=\"invoice-9.pdf\"");
        res.set_content(kPdf.toStdString(), "application/pdf");
    });
    m_server->Get("/once",
                  [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/fp"); });
    m_server->Get("/twice", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/once");
    });
    m_server->Get("/away", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("https://elsewhere.example.com/fp");
    });
    m_server->Get("/huge", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(21 * 1024 * 1024, 'x'), "application/pdf");
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_listening = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TestLinkDownload::cleanupTestCase()
{
    m_server->stop();
    m_listening.join();
}

void TestLinkDownload::allowedHosts_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("the host") << "https://dl.example.cn/fp?id=1" << true;
    QTest::newRow("a host under it") << "https://a.dl.example.cn/fp" << true;
    QTest::newRow("a name that only ends alike") << "https://baddl.example.cn/fp" << false;
    QTest::newRow("plain http") << "http://dl.example.cn/fp" << false;
    QTest::newRow("another host") << "https://evil.example.com/dl.example.cn" << false;
}

void TestLinkDownload::allowedHosts()
{
    QFETCH(QString, link);
    QFETCH(bool, allowed);
    QCOMPARE(link_download::allowed(link, {QStringLiteral("dl.example.cn")}), allowed);
}

void TestLinkDownload::followed_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("trusted"); // the test's authority named
    QTest::addColumn<QString>("got");  // the file's name, or the failure's start
    QTest::newRow("the file") << "/fp" << true << "invoice-9.pdf";
    QTest::newRow("one redirect") << "/once" << true << "invoice-9.pdf";
    QTest::newRow("two redirects") << "/twice" << true << "无法下载";
    QTest::newRow("a redirect to another host") << "/away" << true << "不跟随此链接";
    QTest::newRow("over 20 MB") << "/huge" << true << "链接的文件超过 20 MB";
    QTest::newRow("a certificate nobody vouches for") << "/fp" << false << "无法下载";
}

void TestLinkDownload::followed()
{
    QFETCH(QString, path);
    QFETCH(bool, trusted);
    QFETCH(QString, got);
    const auto file =
        link_download::fetch(url(path.toUtf8().constData()), {QStringLiteral("localhost")},
                             trusted ? m_dir.filePath("cert.pem") : QString(), 10);
    if (file.ok()) {
        QCOMPARE(file->name, got);
        QCOMPARE(file->bytes, kPdf);
    } else {
        QVERIFY2(file.error().startsWith(got), qPrintable(file.error()));
    }
}

QTEST_GUILESS_MAIN(TestLinkDownload)
#include "test_link_download.moc"
