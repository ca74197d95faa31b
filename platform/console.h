#pragma once

#include <QString>

// Diagnostic lines on standard output, flushed at once so that a supervising
// process sees them as they are written.
namespace console {

void line(const QString& text);

} // namespace console
