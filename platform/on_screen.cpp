#include "platform/on_screen.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace on_screen {

void keep(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    if (area.contains(frame))
        return;
    QRect placed = frame;
    placed.moveCenter(area.center());
    // Not past the top left, where the title bar is, on a screen smaller than the window.
    placed.moveTopLeft(
        QPoint(std::max(placed.left(), area.left()), std::max(placed.top(), area.top())));
    window->move(placed.topLeft() + (window->pos() - frame.topLeft()));
}

void fit(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize most = screen->availableGeometry().size() - frame;
    if (window->width() > most.width() || window->height() > most.height())
        window->resize(window->size().boundedTo(most).expandedTo(window->minimumSize()));
    keep(window);
}

} // namespace on_screen
