#pragma once

#include <QString>

// config/Version.ini: its whole content is the client version, read in the
// system's 8-bit code page with every line end made a single line feed.
namespace version_file {

// The whole content; empty when the file is missing.
QString read(const QString& path);
// The first line with its line end.
QString firstLine(const QString& content);

} // namespace version_file
