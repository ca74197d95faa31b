#include "capture/my_line_edit.h"

#include <QKeyEvent>

bool MyLineEdit::event(QEvent* e)
{
    // Tab would otherwise move the focus before keyPressEvent ever sees it.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) {
        e->accept();
        return true;
    }
    return QLineEdit::event(e);
}

void MyLineEdit::focusOutEvent(QFocusEvent*)
{
    emit misFocus_signal(QStringLiteral("MissFocus"));
}
