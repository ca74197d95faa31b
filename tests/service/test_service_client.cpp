#include "service/connect_settings.h"
#include "service/service_client.h"
#include "support/service_host_double.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>

using testing_support::ServiceHostDouble;
using Status = ServiceClient::Status;
Q_DECLARE_METATYPE(Status)
Q_DECLARE_METATYPE(testing_support::ServiceHostDouble::Script)

namespace {

QByteArray jsonString(int totalBytes)
{
    return '"' + QByteArray(totalBytes - 2, 'x') + '"';
}

} // namespace

class TestServiceClient : public QObject
{
    Q_OBJECT

private slots:
    void requestBytes_data();
    void requestBytes();
    void replies_data();
    void replies();
    void overlongReplyNotRead_data();
    void overlongReplyNotRead();
    void silentHostTimesOut();
    void wholeExchangeWithinTimeout_data();
    void wholeExchangeWithinTimeout();
    void closedPortUnreachable();
    void connectedRunsOnce();
    void settings_data();
    void settings();
    void badNumberNamedInDiagnostic_data();
    void badNumberNamedInDiagnostic();
};

void TestServiceClient::requestBytes_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("news") << QByteArray("news") << QByteArray("\"news\"");
    QTest::newRow("version") << QByteArray("checkClientVersion")
                             << QByteArray("\"checkClientVersion\"");
    QTest::newRow("non-ASCII escaped")
        << QStringLiteral("新闻").toUtf8() << QByteArray("\"\\u65b0\\u95fb\"");
    QTest::newRow("quote escaped") << QByteArray("a\"b") << QByteArray("\"a\\\"b\"");
}

void TestServiceClient::requestBytes()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, sent);
    ServiceHostDouble host(ServiceHostDouble::Scripts{{sent, {{"[]"}, 0}}});
    ServiceClient client(QStringLiteral("127.0.0.1"), host.port, 5);
    const auto reply = client.exchange(command.toStdString(), 8192);
    QCOMPARE(ServiceClient::statusOf(reply), Status::Ok);
    QCOMPARE(host.requests(), std::vector<QByteArray>{sent});
    QCOMPARE(QByteArray::fromStdString(ServiceClient::request(command.toStdString())), sent);
}

void TestServiceClient::replies_data()
{
    QTest::addColumn<std::vector<QByteArray>>("parts");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<Status>("status");
    QTest::addColumn<int>("stringBytes"); // length of the string read, when Ok

    QTest::newRow("exactly 8192 bytes")
        << std::vector<QByteArray>{jsonString(8192)} << 0 << Status::Ok << 8190;
    QTest::newRow("8193 bytes") << std::vector<QByteArray>{jsonString(8193)} << 0
                                << Status::Malformed << 0;
    const QByteArray whole = jsonString(3000);
    QTest::newRow("two parts with a pause")
        << std::vector<QByteArray>{whole.left(1000), whole.mid(1000)} << 300 << Status::Ok << 2998;
    QTest::newRow("not JSON, then closed")
        << std::vector<QByteArray>{"<html>"} << 0 << Status::Malformed << 0;
    QTest::newRow("invalid UTF-8")
        << std::vector<QByteArray>{"\"\xff\xfe\""} << 0 << Status::Malformed << 0;
    QTest::newRow("closed without a reply")
        << std::vector<QByteArray>{} << 0 << Status::Malformed << 0;
}

void TestServiceClient::replies()
{
    QFETCH(std::vector<QByteArray>, parts);
    QFETCH(int, pauseMs);
    QFETCH(Status, status);
    QFETCH(int, stringBytes);
    ServiceHostDouble host(ServiceHostDouble::Scripts{{"\"news\"", {parts, pauseMs}}});
    ServiceClient client(QStringLiteral("127.0.0.1"), host.port, 5);
    const auto reply = client.exchange("news", ServiceClient::kNewsReplyBytes);
    QCOMPARE(ServiceClient::statusOf(reply), status);
    if (status == Status::Ok) {
        QVERIFY(reply->is_string());
        QCOMPARE(int(reply->get<std::string>().size()), stringBytes);
    }
}

void TestServiceClient::overlongReplyNotRead_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("limit");

    QTest::newRow("over the news limit") << ServiceClient::kNewsReplyBytes << 8193 << 8192;
    // Whatever a caller asks for, no reply over 1 MB is read.
    QTest::newRow("over 1 MB") << 4 * ServiceClient::kMaxReplyBytes
                               << ServiceClient::kMaxReplyBytes + 1 << 1048576;
}

// A reply past the limit is refused as such, with the limit named.
void TestServiceClient::overlongReplyNotRead()
{
    QFETCH(int, asked);
    QFETCH(int, sent);
    QFETCH(int, limit);
    ServiceHostDouble host(ServiceHostDouble::Scripts{{"\"news\"", {{jsonString(sent)}, 0}}});
    ServiceClient client(QStringLiteral("127.0.0.1"), host.port, 5);
    const auto reply = client.exchange("news", asked);
    QCOMPARE(ServiceClient::statusOf(reply), Status::Malformed);
    QCOMPARE(reply.error().detail, QStringLiteral("127.0.0.1:%1: no complete reply within %2 bytes")
                                       .arg(host.port)
                                       .arg(limit));
}

void TestServiceClient::silentHostTimesOut()
{
    ServiceHostDouble host(ServiceHostDouble::Scripts{}); // answers nothing
    ServiceClient client(QStringLiteral("127.0.0.1"), host.port, 1);
    const auto reply = client.exchange("checkClientVersion", ServiceClient::kVersionReplyBytes);
    QCOMPARE(ServiceClient::statusOf(reply), Status::TimedOut);
}

void TestServiceClient::wholeExchangeWithinTimeout_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<ServiceHostDouble::Script>("script");
    // A byte every 300 ms: each wait is far shorter than the 1 s time-out.
    QTest::newRow("version trickled")
        << QByteArray("checkClientVersion") << ServiceHostDouble::trickle("\"1.0.0\"", 300);
    QTest::newRow("news trickled")
        << QByteArray("news") << ServiceHostDouble::trickle(R"([["t","https://x/"]])", 300);
    ServiceHostDouble::Script kept{{"<html>"}, 0, true};
    QTest::newRow("whole but not JSON, kept open") << QByteArray("news") << kept;
}

void TestServiceClient::wholeExchangeWithinTimeout()
{
    QFETCH(QByteArray, command);
    QFETCH(ServiceHostDouble::Script, script);
    ServiceHostDouble host(ServiceHostDouble::Scripts{{'"' + command + '"', script}});
    ServiceClient client(QStringLiteral("127.0.0.1"), host.port, 1);
    QElapsedTimer t;
    t.start();
    const auto reply = client.exchange(command.toStdString(), ServiceClient::kNewsReplyBytes);
    QVERIFY2(t.elapsed() < 1500, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(ServiceClient::statusOf(reply), Status::TimedOut); // the host counts as down
    QVERIFY2(reply.error().detail.startsWith(QStringLiteral("127.0.0.1:%1: ").arg(host.port)),
             qPrintable(reply.error().detail));
}

void TestServiceClient::closedPortUnreachable()
{
    ServiceClient client(QStringLiteral("127.0.0.1"), testing_support::closedPort(), 5);
    const auto reply = client.exchange("news", ServiceClient::kNewsReplyBytes);
    QCOMPARE(ServiceClient::statusOf(reply), Status::Unreachable);
    QVERIFY(reply.error().detail.startsWith(QStringLiteral("127.0.0.1:")));
}

void TestServiceClient::connectedRunsOnce()
{
    ServiceHostDouble host(ServiceHostDouble::Scripts{{"\"news\"", {{"[]"}, 0}}});
    ServiceClient client(QStringLiteral("127.0.0.1"), host.port, 5);
    int calls = 0;
    client.exchange("news", 8192, [&] { ++calls; });
    QCOMPARE(calls, 1);
    ServiceClient down(QStringLiteral("127.0.0.1"), testing_support::closedPort(), 5);
    down.exchange("news", 8192, [&] { ++calls; });
    QCOMPARE(calls, 1);
}

void TestServiceClient::settings_data()
{
    QTest::addColumn<QByteArray>("ini"); // empty: no file
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("checkPort");
    QTest::newRow("no file") << QByteArray() << "127.0.0.1" << 9191 << 5 << 8080;
    QTest::newRow("port with blanks") << QByteArray("[connect]\nhost = 10.1.2.3\nport =   7000  \n")
                                      << "10.1.2.3" << 7000 << 5 << 8080;
    QTest::newRow("bad port keeps default")
        << QByteArray("[connect]\nport = 70000\n[check]\nport = x\n") << "127.0.0.1" << 9191 << 5
        << 8080;
    QTest::newRow("check and timeout") << QByteArray("[connect]\ntimeout=2\n[check]\nPORT: 8181\n")
                                       << "127.0.0.1" << 9191 << 2 << 8181;
}

void TestServiceClient::settings()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(int, timeout);
    QFETCH(int, checkPort);
    testing_support::TempFolder folder;
    if (!ini.isEmpty())
        testing_support::writeFile(folder.file(QStringLiteral("config/connect.ini")), ini);
    const ConnectSettings s =
        ConnectSettings::load(folder.file(QStringLiteral("config/connect.ini")));
    QCOMPARE(s.host, host);
    QCOMPARE(int(s.port), port);
    QCOMPARE(s.timeoutSeconds, timeout);
    QCOMPARE(int(s.checkPort), checkPort);
    QCOMPARE(s.taxsite, QStringLiteral("https://inv-veri.chinatax.gov.cn/"));
}

void TestServiceClient::badNumberNamedInDiagnostic_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("line"); // empty: no diagnostic
    QTest::newRow("letters") << QByteArray("[connect]\nport = abc\n") << 9191
                             << "[connect] port = abc";
    QTest::newRow("too large") << QByteArray("[connect]\nport = 99999\n") << 9191
                               << "[connect] port = 99999";
    QTest::newRow("zero") << QByteArray("[connect]\nport = 0\n") << 9191 << "[connect] port = 0";
    QTest::newRow("fraction") << QByteArray("[connect]\nport = 80.5\n") << 9191
                              << "[connect] port = 80.5";
    QTest::newRow("highest") << QByteArray("[connect]\nport = 65535\n") << 65535 << QString();
    QTest::newRow("lowest") << QByteArray("[connect]\nport = 1\n") << 1 << QString();
}

void TestServiceClient::badNumberNamedInDiagnostic()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, port);
    QFETCH(QString, line);
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("config/connect.ini"));
    testing_support::writeFile(path, ini);
    testing_support::CapturedStdout out;
    const ConnectSettings s = ConnectSettings::load(path);
    const QString printed = out.text();
    QCOMPARE(int(s.port), port);
    if (line.isEmpty()) {
        QVERIFY2(printed.isEmpty(), qPrintable(printed));
    } else {
        QVERIFY2(printed.contains(path) && printed.contains(line) && printed.contains("9191"),
                 qPrintable(printed));
    }
}

QTEST_GUILESS_MAIN(TestServiceClient)
#include "test_service_client.moc"
