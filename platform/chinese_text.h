#pragma once

#include <QByteArray>
#include <QString>

// Text whose encoding nobody declared, as Chinese programs write it.
namespace chinese_text {

// UTF-8 where the bytes read as such (a byte-order mark or not), else
// GB18030, as Chinese Windows, its spreadsheets and its ZIP programs write.
QString decoded(const QByteArray& bytes);

} // namespace chinese_text
