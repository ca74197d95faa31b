#include "platform/status_line.h"

#include <QLabel>
#include <QPalette>

void status_line::show(QLabel* line, const QString& text, Kind kind)
{
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText,
                     kind == Kind::Warning ? QColor(0xA0, 0x10, 0x10) // stands out: dark red
                     : line->parentWidget()
                         ? line->parentWidget()->palette().color(QPalette::WindowText)
                         : QPalette().color(QPalette::WindowText));
    line->setPalette(palette);
    line->setText(text);
}
