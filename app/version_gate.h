#pragma once

#include "service/service_client.h"

#include <QString>

// At start-up the client's version must match the one the service host names
// as current; otherwise the updater takes over.
namespace version_gate {

enum class Verdict
{
    Pass,
    Fail
};

// Only a well-formed JSON string that differs from `local` fails. A host that
// cannot be asked, or a malformed reply, lets the program work offline; it is
// reported as a diagnostic line.
Verdict judge(const QString& local, const ServiceClient::Reply& reply);

// Starts the updater unless one runs already (or when that cannot be asked).
// Returns false when the updater could not be started.
bool handOff();

} // namespace version_gate
