// The check service's answer for an invoice, judged without asking: a
// finding always says something, and another buyer ends the findings.
#include "check/online_check.h"
#include "fuzz_support.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    const OnlineCheck::Invoice invoice{QStringLiteral("033001900211"), QStringLiteral("10000001"),
                                       QStringLiteral("100.00"), QStringLiteral("20261201"),
                                       QStringLiteral("12345678901234567890")};
    const auto found = OnlineCheck::findings(body, invoice, QStringLiteral("91330106MA2H8K3L7Q"));
    for (size_t i = 0; i < found.size(); ++i) {
        fuzzing::require(!found[i].notice.isEmpty(), "a finding has a notice");
        fuzzing::require(found[i].kind != OnlineCheck::Finding::Kind::OtherBuyer ||
                             i + 1 == found.size(),
                         "another buyer is the last finding");
    }
    return 0;
}
