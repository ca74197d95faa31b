#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// The check service on 127.0.0.1, on a port the system picks: answers every
// /check request with `body` (and `status`, 200 unless set) and records what
// it was asked. With a trickle interval it sends the body one byte per interval.
class CheckServiceDouble
{
public:
    struct Seen
    {
        std::string target;
        std::string userAgent;
        httplib::Params params;
    };

    explicit CheckServiceDouble(std::string body = "{}", int trickleMs = 0)
        : m_body(std::move(body)), m_trickleMs(trickleMs)
    {
        m_server.Get("/check", [this](const httplib::Request& req, httplib::Response& res) {
            std::string reply;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_seen.push_back({req.target, req.get_header_value("User-Agent"), req.params});
                const auto chosen = m_bodies.find(req.get_param_value("fphm"));
                reply = chosen != m_bodies.end() ? chosen->second : m_body;
                res.status = m_status;
                if (m_status / 100 == 3)
                    res.set_header("Location", "http://127.0.0.1:1/elsewhere");
            }
            if (m_trickleMs <= 0) {
                res.set_content(reply, "application/json");
                return;
            }
            res.set_chunked_content_provider(
                "application/json", [this, reply](size_t offset, httplib::DataSink& sink) {
                    if (offset >= reply.size() || m_stopping) {
                        sink.done();
                        return true;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(m_trickleMs));
                    return sink.is_writable() && sink.write(reply.data() + offset, 1);
                });
        });
        port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // A stop() that came before the listening loop started would be lost.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~CheckServiceDouble()
    {
        m_stopping = true;
        m_server.stop();
        m_thread.join();
    }

    void setBody(std::string body)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_body = std::move(body);
    }

    // The answer for the invoice of this number (its state, say), in place
    // of the common body.
    void setBodyFor(const std::string& number, std::string body)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bodies[number] = std::move(body);
    }

    void setStatus(int status)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = status;
    }

    std::vector<Seen> seen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

    int port = -1;

private:
    httplib::Server m_server;
    std::string m_body;
    std::map<std::string, std::string> m_bodies;
    int m_status = 200;
    int m_trickleMs;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::thread m_thread;
};

} // namespace testing_support
