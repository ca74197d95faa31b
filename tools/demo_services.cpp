#include "tools/demo_services.h"

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

using nlohmann::json;

const char* const DemoServices::kTaxnum = "91330106MA2H8K3L7X";

const DemoServices::Sample DemoServices::kSamples[] = {
    {"01,10,033001900211,10000001,100.00,20260301,12345678901234567890,A1,",
     "a clean invoice: the form, ready for a claim"},
    {"01,10,033001900211,10000002,250.00,20260302,22345678901234567890,A2,",
     "another buyer: 当前发票信息非本企业发票请核对！, no form"},
    {"01,10,033001900211,10000003,200.00,20260303,32345678901234567890,A3,",
     "a different amount: 检测到发票金额可能有误, OK goes on"},
    {"01,10,033001900211,10000004,80.00,20260304,42345678901234567890,A4,",
     "an anomaly remark: 检测到该发票可能存在异常, OK goes on"},
    {"01,32,,26612000001370829031,4099.00,20260710,,4D8B",
     "a fully digital e-invoice: no code, a 20-digit number"},
    {"01,10,033001900211,10000005,60.00,20260305,52345678901234567890,A5,",
     "a check service too slow (4 s): the claim is stored as 未核验"},
    {"01,10,033001900211,10000006,90.00,20260306,62345678901234567890,A6,",
     "reversed after its claim: clean at the scan, 重新核验 later finds it 红冲"},
};
const int DemoServices::kSampleCount = sizeof kSamples / sizeof kSamples[0];

namespace {

// The check service's answer for an invoice number; `asked` is how many
// times it was asked before.
std::string checkAnswer(const std::string& number, int asked)
{
    json data = {{"gfsbh_dzfp", DemoServices::kTaxnum}, {"fpztDm", "0"}};
    if (number == "10000001")
        data["je_dzfp"] = "100.00";
    else if (number == "10000002")
        data["gfsbh_dzfp"] = "913301000000000002";
    else if (number == "10000003")
        data["je_dzfp"] = "180.00";
    else if (number == "10000004")
        data["message"] = "该发票已被红冲";
    else if (number == "10000006" && asked == 0)
        data["je_dzfp"] = "90.00";
    else if (number == "10000006") { // the seller reversed it after the claim
        data["fpztDm"] = "3";
        data["message"] = "该发票已被红冲";
    } else if (number == "26612000001370829031")
        data["je_dzfp"] = "4099.00";
    else if (number.rfind("266120000013708291", 0) != 0) // not a sample file's invoice
        return json{{"message", "查无此票"}}.dump();
    return json{{"message", "查验成功"}, {"data", data}}.dump();
}

json news()
{
    return json::array({
        json::array({"Kovira 1.0.0 发布：支持数电发票", "https://kovira.example.com/news/1"}),
        json::array(
            {"国家税务总局：全面数字化的电子发票推广", "https://kovira.example.com/news/2"}),
        json::array({"使用提示：备份请保存到另一块磁盘", "https://kovira.example.com/news/3"}),
    });
}

} // namespace

// The service host: one request per connection, a JSON string naming the
// command; the reply is sent and the connection closed. Runs in a thread of
// its own, so a blocking client in the same process is answered.
class DemoServices::Host : public QObject
{
public:
    explicit Host(QString version) : m_version(std::move(version))
    {
        moveToThread(&m_thread);
        m_thread.start();
        // The server is made and run in the thread.
        QMetaObject::invokeMethod(
            this, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    ~Host() override
    {
        QMetaObject::invokeMethod(
            this, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }

private:
    void listen()
    {
        m_server = std::make_unique<QTcpServer>();
        m_server->listen(QHostAddress::LocalHost, 0);
        m_port = m_server->serverPort();
        QObject::connect(m_server.get(), &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                serve(socket);
        });
    }

    void serve(QTcpSocket* socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray& request = m_pending[socket];
            request += socket->readAll();
            const json command = json::parse(request.constData(),
                                             request.constData() + request.size(), nullptr, false);
            if (command.is_discarded())
                return; // not whole yet
            m_pending.remove(socket);
            json reply = nullptr;
            if (command == "checkClientVersion")
                reply = m_version.toStdString();
            else if (command == "news")
                reply = news();
            const std::string bytes = reply.dump();
            socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
            socket->disconnectFromHost();
        });
    }

    QString m_version;
    QThread m_thread;
    std::unique_ptr<QTcpServer> m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
    quint16 m_port = 0;
};

// The check service: GET /check, answered by invoice number.
class DemoServices::Check
{
public:
    Check()
    {
        m_server.Get("/check", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string number = req.get_param_value("fphm");
            if (number == "10000005") // past the check's 3 s wait for data
                std::this_thread::sleep_for(std::chrono::seconds(4));
            int asked = 0;
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                asked = m_asked[number]++;
            }
            res.set_content(checkAnswer(number, asked), "application/json");
        });
        m_port = static_cast<quint16>(m_server.bind_to_any_port("127.0.0.1"));
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~Check()
    {
        m_server.stop();
        m_thread.join();
    }
    quint16 port() const { return m_port; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    quint16 m_port = 0;
    std::mutex m_mutex;
    std::map<std::string, int> m_asked; // by invoice number
};

DemoServices::DemoServices(QString version)
{
    m_host = std::make_unique<Host>(std::move(version));
    m_check = std::make_unique<Check>();
}

DemoServices::~DemoServices() = default;

quint16 DemoServices::hostPort() const
{
    return m_host->port();
}

quint16 DemoServices::checkPort() const
{
    return m_check->port();
}
