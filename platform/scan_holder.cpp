#include "platform/scan_holder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

ScanHolder::ScanHolder(QWidget* box) : m_box(box)
{
    qApp->installEventFilter(this);
}

ScanHolder::~ScanHolder()
{
    qApp->removeEventFilter(this);
}

QStringList ScanHolder::scans() const
{
    QStringList all = m_scans;
    if (!m_typing.isEmpty())
        all << m_typing;
    return all;
}

bool ScanHolder::eventFilter(QObject* target, QEvent* event)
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
