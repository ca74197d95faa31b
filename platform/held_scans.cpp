#include "platform/held_scans.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace {

held_scans::Receiver& receiver()
{
    static held_scans::Receiver r;
    return r;
}

// Types `scans` into `target`, each followed by Enter but the last when it
// was cut short.
void typeInto(QWidget* target, const QStringList& scans, bool lastEnded)
{
    const auto post = [target](int key, const QString& text) {
        QApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    };
    for (int i = 0; i < scans.size(); ++i) {
        for (const QChar c : scans[i])
            post(0, QString(c));
        if (i + 1 < scans.size() || lastEnded)
            post(Qt::Key_Return, QStringLiteral("\r"));
    }
}

// Into the widget that has the focus; where no window has it yet (the next
// one is still being activated), into the first that gets it.
void typeAgain(const QStringList& scans, bool lastEnded)
{
    if (scans.isEmpty())
        return;
    if (QWidget* now = QApplication::focusWidget()) {
        typeInto(now, scans, lastEnded);
        return;
    }
    auto* waiting = new QObject(qApp);
    QObject::connect(qApp, &QApplication::focusChanged, waiting,
                     [waiting, scans, lastEnded](QWidget*, QWidget* now) {
                         if (!now)
                             return;
                         QObject::disconnect(qApp, nullptr, waiting, nullptr); // once only
                         typeInto(now, scans, lastEnded);
                         waiting->deleteLater();
                     });
}

} // namespace

void held_scans::setReceiver(Receiver r)
{
    receiver() = std::move(r);
}

void held_scans::handOn(const QStringList& scans, bool lastEnded)
{
    if (scans.isEmpty())
        return;
    QTimer::singleShot(0, qApp, [scans, lastEnded] {
        QStringList left;
        for (int i = 0; i < scans.size(); ++i) {
            const bool whole = i + 1 < scans.size() || lastEnded;
            // Once one is typed again, the rest follow it in order.
            if (left.isEmpty() && whole && receiver() && receiver()(scans[i]))
                continue;
            left << scans[i];
        }
        typeAgain(left, lastEnded);
    });
}
