#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

// The maker's service host over TCP: one connection per exchange, the command
// sent as a JSON string and one JSON text read back.
class ServiceClient
{
public:
    enum class Status
    {
        Ok,
        Unreachable,
        TimedOut,
        Malformed
    };

    // Why an exchange gave no reply.
    struct Failure
    {
        Status status = Status::Unreachable; // never Ok
        QString detail;                      // for the diagnostic line
    };
    // The JSON text the host sent, or why there is none.
    using Reply = Result<nlohmann::json, Failure>;

    static Status statusOf(const Reply& reply) { return reply ? Status::Ok : reply.error().status; }

    static constexpr int kVersionReplyBytes = 1024;
    static constexpr int kNewsReplyBytes = 8192;
    // No exchange reads more than this, whatever its caller asks for.
    static constexpr int kMaxReplyBytes = 1024 * 1024;

    ServiceClient(QString host, quint16 port, int timeoutSeconds);

    // Sends `command` and reads a reply of at most `maxBytes`. `connected`
    // runs once the connection stands.
    Reply exchange(const std::string& command, int maxBytes,
                   const std::function<void()>& connected = {}) const;

    // The request bytes: the command as a JSON string, non-ASCII as \uXXXX.
    static std::string request(const std::string& command);
    // What the bytes read from the host give: one JSON text, or why there is
    // none. Reading stopped at `maxBytes`, or early where `timedOut`;
    // `address` begins the failure's detail.
    static Reply reply(const QByteArray& received, int maxBytes, bool timedOut,
                       const QString& address);

private:
    QString m_host;
    quint16 m_port;
    int m_timeoutMs;
};
