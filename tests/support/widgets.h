#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTest>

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

// Text typed into `target`: ASCII as keys, anything else as an input method
// delivers it, a key event carrying the text.
inline void typeText(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClicks(target, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace testing_support
