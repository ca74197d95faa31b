#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The records of a CSV text (RFC 4180: fields separated by commas, quoted
// fields holding commas, line breaks and doubled quotes; CRLF or LF).
namespace csv_records {

std::vector<QStringList> parse(const QString& text);

} // namespace csv_records
