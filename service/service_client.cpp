#include "service/service_client.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QTcpSocket>

#include <algorithm>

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
    // One deadline for the whole exchange: name lookup, connect, send and
    // every read, so a host that trickles costs one time-out, not one per byte.
    const QDeadlineTimer deadline(m_timeoutMs);
    const QString address = QStringLiteral("%1:%2: ").arg(m_host).arg(m_port);
    const auto remaining = [&deadline] { return static_cast<int>(deadline.remainingTime()); };

    const auto failure = [](Status status, QString detail) {
        return Reply::failure({status, std::move(detail)});
    };
    QTcpSocket socket;
    socket.connectToHost(m_host, m_port);
    if (!socket.waitForConnected(remaining()))
        return failure(socket.error() == QAbstractSocket::SocketTimeoutError ||
                               deadline.hasExpired()
                           ? Status::TimedOut
                           : Status::Unreachable,
                       address + socket.errorString());
    if (connected)
        connected();

    const std::string bytes = request(command);
    socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (!socket.waitForBytesWritten(remaining()))
        return failure(deadline.hasExpired() ? Status::TimedOut : Status::Unreachable,
                       address + socket.errorString());

    // Read until the limit is reached, the host closes, or what arrived is
    // one complete JSON text: a reply split across segments is read whole.
    const int limit = std::min(maxBytes, kMaxReplyBytes);
    QByteArray received;
    bool timedOut = false;
    while (received.size() < limit) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(remaining())) {
            timedOut =
                socket.error() == QAbstractSocket::SocketTimeoutError || deadline.hasExpired();
            break;
        }
        received += socket.read(limit - received.size());
        if (json::accept(received.constData(), received.constData() + received.size()))
            break;
    }
    socket.abort();
    return reply(received, limit, timedOut, address);
}

ServiceClient::Reply ServiceClient::reply(const QByteArray& received, int maxBytes, bool timedOut,
                                          const QString& address)
{
    json value =
        json::parse(received.constData(), received.constData() + received.size(), nullptr, false);
    if (!value.is_discarded())
        return Reply::success(std::move(value));
    const auto failure = [&address](Status status, const QString& detail) {
        return Reply::failure({status, address + detail});
    };
    if (received.size() >= maxBytes)
        return failure(Status::Malformed,
                       QStringLiteral("no complete reply within %1 bytes").arg(maxBytes));
    // Ended by the deadline, with or without part of a reply: the host counts
    // as down, like a silent one.
    if (timedOut && received.isEmpty())
        return failure(Status::TimedOut, QStringLiteral("no reply"));
    if (timedOut)
        return failure(Status::TimedOut,
                       QStringLiteral("no complete reply within the time-out (%1 bytes)")
                           .arg(received.size()));
    return failure(Status::Malformed,
                   QStringLiteral("malformed reply of %1 bytes").arg(received.size()));
}
