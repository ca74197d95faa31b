#pragma once

class QWidget;

// A shown window that does not fit on its screen's free area (a small
// screen, a screen removed since) is centred on it.
namespace on_screen {

void keep(QWidget* window);

// A shown window larger than its screen's free area is made smaller to fit
// it (as far as its smallest size allows), then kept on it as above.
void fit(QWidget* window);

} // namespace on_screen
