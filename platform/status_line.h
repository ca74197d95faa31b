#pragma once

#include <QString>

class QLabel;

// A window's status line: a warning stands out in dark red, what went as
// asked is in the window's own colour.
namespace status_line {

enum class Kind
{
    Warning,
    Done,
};

void show(QLabel* line, const QString& text, Kind kind);

} // namespace status_line
