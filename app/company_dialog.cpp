#include "app/company_dialog.h"

#include "app/credit_code.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CompanyDialog::CompanyDialog(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("设置公司信息"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("config/user.ini 中仍是示例公司。请填写本公司的名称和纳税人识别号，"
                       "发票核验以此判断是否为本单位发票。"),
        this));
    auto* form = new QFormLayout();
    lineEdit_corpname = new QLineEdit(this);
    lineEdit_corpname->setObjectName(QStringLiteral("lineEdit_corpname"));
    lineEdit_taxnum = new QLineEdit(this);
    lineEdit_taxnum->setObjectName(QStringLiteral("lineEdit_taxnum"));
    lineEdit_taxnum->setMaxLength(18);
    form->addRow(QStringLiteral("公司名称"), lineEdit_corpname);
    form->addRow(QStringLiteral("纳税人识别号"), lineEdit_taxnum);
    layout->addLayout(form);
    labelProblem = new QLabel(this);
    labelProblem->setObjectName(QStringLiteral("labelProblem"));
    layout->addWidget(labelProblem);

    auto* buttons = new QDialogButtonBox(this);
    saveButton = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("saveCompany"));
    buttons->addButton(QStringLiteral("以后再说"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (problem().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(lineEdit_corpname, &QLineEdit::textChanged, this, &CompanyDialog::update);
    connect(lineEdit_taxnum, &QLineEdit::textChanged, this, &CompanyDialog::update);
    update();
}

QString CompanyDialog::corpname() const
{
    return lineEdit_corpname->text().trimmed();
}

QString CompanyDialog::taxnum() const
{
    return lineEdit_taxnum->text().trimmed().toUpper();
}

QString CompanyDialog::problem() const
{
    if (corpname().isEmpty())
        return QStringLiteral("请填写公司名称");
    if (taxnum().size() != 18)
        return QStringLiteral("纳税人识别号应为18位统一社会信用代码");
    if (!credit_code::isValid(taxnum()))
        return QStringLiteral("纳税人识别号的校验位不符，请核对");
    return QString();
}

void CompanyDialog::update()
{
    labelProblem->setText(problem());
    saveButton->setEnabled(problem().isEmpty());
}

std::optional<std::pair<QString, QString>> CompanyDialog::ask(QWidget* owner)
{
    CompanyDialog dialog(owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return std::make_pair(dialog.corpname(), dialog.taxnum());
}
