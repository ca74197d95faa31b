// The service host's reply, as the exchange reads it (cut at the limit the
// exchange asks for) and as the version check and the news box take it.
#include "app/news_items.h"
#include "app/version_gate.h"
#include "fuzz_support.h"
#include "service/service_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the exchange and whether the deadline ended it.
    const bool news = (data[0] & 1) != 0;
    const bool timedOut = (data[0] & 2) != 0;
    const int limit = news ? ServiceClient::kNewsReplyBytes : ServiceClient::kVersionReplyBytes;
    const QByteArray received = fuzzing::bytes(data + 1, size - 1).left(limit);

    const ServiceClient::Reply reply =
        ServiceClient::reply(received, limit, timedOut, QStringLiteral("127.0.0.1:1: "));
    fuzzing::require(reply || reply.error().status != ServiceClient::Status::Ok,
                     "a failure names why");
    if (news) {
        if (!reply)
            return 0;
        const auto labels = news_items::labels(*reply);
        fuzzing::require(!labels || labels->size() <= news_items::kShown, "at most five items");
    } else {
        version_gate::judge(QStringLiteral("1.0.0"), reply);
    }
    return 0;
}
