#include "capture/name_completer.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

NameCompleter::NameCompleter(QObject* parent)
    : QCompleter(parent), m_model(new QStringListModel(this))
{
    setModel(m_model);
    setCaseSensitivity(Qt::CaseInsensitive);
    setCompletionMode(QCompleter::PopupCompletion);
}

void NameCompleter::attachTo(QLineEdit* field)
{
    field->setCompleter(this);
}

void NameCompleter::setNames(const QStringList& names)
{
    m_model->setStringList(names);
}

void NameCompleter::add(const QString& name)
{
    const QString trimmed = name.trimmed();
    QStringList names = m_model->stringList();
    if (trimmed.isEmpty() || names.contains(trimmed))
        return;
    names << trimmed;
    m_model->setStringList(names);
}

QStringList NameCompleter::names() const
{
    return m_model->stringList();
}

bool NameCompleter::eventFilter(QObject* watched, QEvent* event)
{
    // The key first: asking for the list makes it, and its making sends events here.
    if (event->type() == QEvent::KeyPress && widget() && watched == popup()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !popup()->currentIndex().isValid()) {
            // No name chosen: the field gets its Enter, as without the list.
            popup()->hide();
            QCoreApplication::sendEvent(widget(), event);
            return true;
        }
    }
    return QCompleter::eventFilter(watched, event);
}
