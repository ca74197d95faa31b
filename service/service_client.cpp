#include "service/service_client.h"

#include <QByteArray>
#include <QTcpSocket>

using nlohmann::json;

ServiceClient::ServiceClient(QString host, quint16 port, int timeoutSeconds)
    : m_host(std::move(host)), m_port(port), m_timeoutMs(timeoutSeconds * 1000)
{
}

std::string ServiceClient::request(const std::string& command)
{
    return json(command).dump(-1, ' ', true);
}

ServiceClient::Reply ServiceClient::exchange(const std::string& command, int maxBytes,
                                             const std::function<void()>& connected) const
{
    Reply reply;
    QTcpSocket socket;
    socket.connectToHost(m_host, m_port);
    if (!socket.waitForConnected(m_timeoutMs)) {
        reply.status = socket.error() == QAbstractSocket::SocketTimeoutError ? Status::TimedOut
                                                                             : Status::Unreachable;
        reply.detail = socket.errorString();
        return reply;
    }
    if (connected)
        connected();

    const std::string bytes = request(command);
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (!socket.waitForBytesWritten(m_timeoutMs)) {
        reply.status = Status::Unreachable;
        reply.detail = socket.errorString();
        return reply;
    }

    // Read until the limit is reached, the host closes, or what arrived is
    // one complete JSON text: a reply split across segments is read whole.
    QByteArray received;
    bool timedOut = false;
    while (received.size() < maxBytes) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(m_timeoutMs)) {
            timedOut = socket.error() == QAbstractSocket::SocketTimeoutError;
            break;
        }
        received += socket.read(maxBytes - received.size());
        if (json::accept(received.constData(), received.constData() + received.size()))
            break;
    }
    socket.abort();

    reply.value =
        json::parse(received.constData(), received.constData() + received.size(), nullptr, false);
    if (reply.value.is_discarded()) {
        reply.value = json();
        reply.status = timedOut && received.isEmpty() ? Status::TimedOut : Status::Malformed;
        reply.detail = timedOut && received.isEmpty()
                           ? QStringLiteral("no reply")
                           : QStringLiteral("malformed reply of %1 bytes").arg(received.size());
        return reply;
    }
    reply.status = Status::Ok;
    return reply;
}
