#pragma once

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// The program's progress box for long work beside the UI thread: shown only
// once the work takes longer than half a second, kept open at its end until
// its owner closes it, with one button that stops the work (`stop`).
namespace progress_box {

std::unique_ptr<QProgressDialog> make(QWidget* parent, const QString& title, const QString& text,
                                      const QString& stop, int maximum);

} // namespace progress_box
