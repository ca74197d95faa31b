#pragma once

#include <QCompleter>
#include <QStringList>

class QLineEdit;
class QStringListModel;

// The names the register knows, offered in the 报销人 and 核验人 fields as
// they are typed: a list of the names a typed prefix begins, in any case.
// Down and Enter take one; Enter with none chosen goes on to the next field
// as it always does, with the text as typed, so a name typed whole is never
// replaced by a longer one.
class NameCompleter final : public QCompleter
{
    Q_OBJECT

public:
    explicit NameCompleter(QObject* parent);

    void attachTo(QLineEdit* field);
    // The names offered; `add` adds one not among them yet.
    void setNames(const QStringList& names);
    void add(const QString& name);
    QStringList names() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringListModel* m_model;
};
