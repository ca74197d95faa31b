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
    void silentHostTimesOut();
    void closedPortUnreachable();
    void connectedRunsOnce();
    void settings_data();
    void settings();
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
    QCOMPARE(reply.status, Status::Ok);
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
    QCOMPARE(reply.status, status);
    if (status == Status::Ok) {
        QVERIFY(reply.value.is_string());
        QCOMPARE(int(reply.value.get<std::string>().size()), stringBytes);
    }
}

void TestServiceClient::silentHostTimesOut()
{
    ServiceHostDouble host(ServiceHostDouble::Scripts{}); // answers nothing
    ServiceClient client(QStringLiteral("127.0.0.1"), host.port, 1);
    const auto reply = client.exchange("checkClientVersion", ServiceClient::kVersionReplyBytes);
    QCOMPARE(reply.status, Status::TimedOut);
}

void TestServiceClient::closedPortUnreachable()
{
    ServiceClient client(QStringLiteral("127.0.0.1"), testing_support::closedPort(), 5);
    const auto reply = client.exchange("news", ServiceClient::kNewsReplyBytes);
    QCOMPARE(reply.status, Status::Unreachable);
    QVERIFY(!reply.detail.isEmpty());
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

QTEST_GUILESS_MAIN(TestServiceClient)
#include "test_service_client.moc"
