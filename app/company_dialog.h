#pragma once

#include <QDialog>

#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;

// Asked at start while config/user.ini still names the sample company: the
// company's name and its taxpayer number (the unified social credit code,
// its check character verified). 保存 stays closed until both are right.
class CompanyDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit CompanyDialog(QWidget* owner = nullptr);

    QString corpname() const;
    QString taxnum() const;
    // Why the fields cannot be saved yet; empty when they can.
    QString problem() const;

    // Shows the dialog; the name and number, or nullopt for 以后再说.
    static std::optional<std::pair<QString, QString>> ask(QWidget* owner);

private:
    void update();

    QLineEdit* lineEdit_corpname = nullptr;
    QLineEdit* lineEdit_taxnum = nullptr;
    QLabel* labelProblem = nullptr;
    QPushButton* saveButton = nullptr;
};
