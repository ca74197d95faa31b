#include "platform/question_box.h"

#include "platform/console.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace {

// Takes the keystrokes meant for `box` that are text, or the Enter ending
// them: a scan, not an answer. Keys alone (Enter, Space, Tab, Esc) pass; a
// payload holds no blank, so Space always presses the focused button.
class ScanHolder : public QObject
{
public:
    explicit ScanHolder(QWidget* box) : m_box(box) { qApp->installEventFilter(this); }
    ~ScanHolder() override { qApp->removeEventFilter(this); }
    ScanHolder(const ScanHolder&) = delete;
    ScanHolder& operator=(const ScanHolder&) = delete;

    // The scans typed while the box was open; one cut short at the end too.
    QStringList scans() const
    {
        QStringList all = m_scans;
        if (!m_typing.isEmpty())
            all << m_typing;
        return all;
    }
    // Whether the last scan ended with Enter.
    bool lastEnded() const { return m_typing.isEmpty(); }

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(target);
        if (!widget || widget->window() != m_box)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool text =
            !key->text().isEmpty() && key->text().at(0).isPrint() && !key->text().at(0).isSpace();
        if (event->type() == QEvent::KeyRelease)
            return text || (enter && m_swallowedEnter);
        if (text) {
            m_typing += key->text();
            return true;
        }
        m_swallowedEnter = enter && !m_typing.isEmpty();
        if (m_swallowedEnter) {
            m_scans << m_typing;
            m_typing.clear();
            return true;
        }
        return false;
    }

private:
    QWidget* m_box;
    QStringList m_scans;
    QString m_typing;
    bool m_swallowedEnter = false;
};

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

// Types `scans` again once the caller has moved on (the event loop runs
// again), into the widget that has the focus then; where no window has it
// yet (the next one is still being activated), into the first that gets it.
void typeAgain(const QStringList& scans, bool lastEnded)
{
    if (scans.isEmpty())
        return;
    QTimer::singleShot(0, qApp, [scans, lastEnded] {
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
    });
}

} // namespace

namespace question_box {

bool ask(const platform::NoticeRequest& request)
{
    console::line(QStringLiteral("[%1] %2").arg(QString::fromStdString(request.title),
                                                QString::fromStdString(request.text)));
    const bool yesNo = request.buttons == platform::NoticeButtons::YesNo;
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(request.title),
                    QString::fromStdString(request.text), QMessageBox::NoButton);
    QPushButton* go = box.addButton(yesNo ? QStringLiteral("是") : QStringLiteral("确定"),
                                    QMessageBox::AcceptRole);
    QPushButton* safe = box.addButton(yesNo ? QStringLiteral("否") : QStringLiteral("取消"),
                                      QMessageBox::RejectRole);
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
    if (request.topMost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The default button takes the focus only when nothing else has it.
    QTimer::singleShot(0, safe, [safe] { safe->setFocus(Qt::OtherFocusReason); });
    bool answer = false;
    QStringList scans;
    bool lastEnded = true;
    {
        const ScanHolder holder(&box);
        box.exec();
        answer = box.clickedButton() == go;
        scans = holder.scans();
        lastEnded = holder.lastEnded();
    }
    typeAgain(scans, lastEnded);
    return answer;
}

} // namespace question_box
