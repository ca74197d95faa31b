#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

// The service host on 127.0.0.1, on a port the system picks. For each request
// it sends the scripted reply parts, pausing before each, then closes (or
// keeps the connection open until the double stops); a request without a
// script gets no answer until the double stops.
class ServiceHostDouble
{
public:
    struct Script
    {
        std::vector<QByteArray> parts;
        int pauseMs = 0;
        bool keepOpen = false;
    };

    // A reply sent one byte every `pauseMs`.
    static Script trickle(const QByteArray& reply, int pauseMs)
    {
        Script s;
        for (char c : reply)
            s.parts.emplace_back(1, c);
        s.pauseMs = pauseMs;
        return s;
    }

    using Scripts = std::map<QByteArray, Script>;

    explicit ServiceHostDouble(Scripts scripts) : m_scripts(std::move(scripts))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 8);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~ServiceHostDouble()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }

    std::vector<QByteArray> requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    quint16 port = 0;

private:
    bool readable(int fd, int ms)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

    void serve()
    {
        while (!m_stop) {
            if (!readable(m_listen, 50))
                continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            // The request has no framing: take what arrives until a short quiet.
            QByteArray request;
            char buf[4096];
            while (readable(fd, request.isEmpty() ? 2000 : 100)) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                request.append(buf, static_cast<int>(n));
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
            }
            const auto script = m_scripts.find(request);
            if (script == m_scripts.end()) {
                while (!m_stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            } else {
                for (const QByteArray& part : script->second.parts) {
                    if (m_stop)
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(script->second.pauseMs));
                    ::send(fd, part.constData(), static_cast<size_t>(part.size()), MSG_NOSIGNAL);
                }
                while (script->second.keepOpen && !m_stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ::close(fd);
        }
    }

    Scripts m_scripts;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<QByteArray> m_requests;
    std::thread m_thread;
};

} // namespace testing_support
