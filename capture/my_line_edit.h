#pragma once

#include <QLineEdit>

// The scanner's input field: Tab is swallowed, and losing the keyboard focus
// is announced through misFocus_signal instead of the plain field's handling.
class MyLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

signals:
    void misFocus_signal(const QString& text);

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
