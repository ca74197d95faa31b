#pragma once

class QWidget;

// A shown window that does not fit on its screen's free area (a small
// screen, a screen removed since) is centred on it.
namespace on_screen {

void keep(QWidget* window);

} // namespace on_screen
