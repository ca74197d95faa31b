#pragma once

#include <QObject>
#include <QStringList>

class QWidget;

// Takes the keystrokes meant for a box (a question or a notice) that are
// text, or the Enter ending them: a scan, not an answer. Keys alone (Enter,
// Space, Tab, Esc) pass; a payload holds no blank, so Space always presses
// the focused button. Held while the holder lives.
class ScanHolder : public QObject
{
public:
    explicit ScanHolder(QWidget* box);
    ~ScanHolder() override;
    ScanHolder(const ScanHolder&) = delete;
    ScanHolder& operator=(const ScanHolder&) = delete;

    // The scans typed while the box was open; one cut short at the end too.
    QStringList scans() const;
    // Whether the last scan ended with Enter.
    bool lastEnded() const { return m_typing.isEmpty(); }

protected:
    bool eventFilter(QObject* target, QEvent* event) override;

private:
    QWidget* m_box;
    QStringList m_scans;
    QString m_typing;
    bool m_swallowedEnter = false;
};
