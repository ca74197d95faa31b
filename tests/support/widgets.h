#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QString>

#include <cstdlib>

// Windows keep their widgets private; tests find them by object name, as a
// user finds them by what they show.
namespace testing_support {

template <typename T> T* child(const QObject* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
    return found;
}

// The invoice form's text field and caption with the given index.
inline QLineEdit* formField(const QObject* form, int index)
{
    return child<QLineEdit>(form, QStringLiteral("infoLineEdit_%1").arg(index));
}
inline QLabel* formLabel(const QObject* form, int index)
{
    return child<QLabel>(form, QStringLiteral("infoLabel_%1").arg(index));
}
inline QLabel* formStatus(const QObject* form)
{
    return child<QLabel>(form, QStringLiteral("FpStateLabel"));
}
inline QPushButton* claimButton(const QObject* form)
{
    return child<QPushButton>(form, QStringLiteral("btnClaim"));
}
inline QPushButton* exitButton(const QObject* form)
{
    return child<QPushButton>(form, QStringLiteral("btnExit"));
}

} // namespace testing_support
