#include "app/version_gate.h"

#include "platform/console.h"
#include "platform/paths.h"
#include "platform/process_query.h"
#include "platform/shell_launch.h"

namespace version_gate {

Verdict judge(const QString& local, const ServiceClient::Reply& reply)
{
    if (!reply) {
        console::line(QStringLiteral("Version check skipped: ") + reply.error().detail);
        return Verdict::Pass;
    }
    if (!reply->is_string()) {
        console::line(QStringLiteral("Version check skipped: the reply is not a JSON string"));
        return Verdict::Pass;
    }
    const QString current = QString::fromStdString(reply->get_ref<const std::string&>());
    return current == local ? Verdict::Pass : Verdict::Fail;
}

bool handOff()
{
    const std::optional<int> running = platform::countProcesses("update.exe");
    if (running && *running > 0)
        return true;
    return platform::runThroughShell(paths::updater().toStdString());
}

} // namespace version_gate
