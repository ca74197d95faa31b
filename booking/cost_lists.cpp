#include "booking/cost_lists.h"

#include "platform/ini_file.h"

#include <QRegularExpression>

const QString CostLists::kCategoryMissing = QStringLiteral("提示信息：请选择费用类别！");

CostLists CostLists::load(const QString& path)
{
    const auto ini = IniFile::load(path, IniFile::Encoding::Locale);
    return ini ? from(*ini) : CostLists();
}

CostLists CostLists::from(const IniFile& ini)
{
    CostLists lists;
    for (const auto& [name, code] : ini.entries(QStringLiteral("Departments"))) {
        Q_UNUSED(code)
        if (!lists.departments.contains(name))
            lists.departments << name;
    }
    for (const auto& [name, account] : ini.entries(QStringLiteral("Categories")))
        if (!lists.categoryNames().contains(name))
            lists.categories.push_back({name, account});
    if (const auto on = ini.choice(QStringLiteral("Claims"), QStringLiteral("require_category")))
        lists.requireCategory = *on;
    lists.creditAccount =
        ini.value(QStringLiteral("Vouchers"), QStringLiteral("credit_account")).value_or(QString());
    lists.maker =
        ini.value(QStringLiteral("Vouchers"), QStringLiteral("maker")).value_or(QString());
    lists.inputVatAccount =
        ini.value(QStringLiteral("Vouchers"), QStringLiteral("input_vat_account"))
            .value_or(QString());
    static const QRegularExpression separators(QStringLiteral("[,\\x{FF0C}\\s]+"));
    for (const QString& code : ini.value(QStringLiteral("Vouchers"), QStringLiteral("deductible"))
                                   .value_or(QString())
                                   .split(separators, Qt::SkipEmptyParts))
        if (!lists.deductible.contains(code))
            lists.deductible << code;
    return lists;
}

QStringList CostLists::categoryNames() const
{
    QStringList names;
    for (const Category& c : categories)
        names << c.name;
    return names;
}

QString CostLists::accountOf(const QString& category) const
{
    for (const Category& c : categories)
        if (c.name == category)
            return c.account;
    return QString();
}

QString CostLists::travelCategory() const
{
    for (const Category& c : categories)
        if (c.name.contains(QStringLiteral("差旅")))
            return c.name;
    return QString();
}

bool CostLists::isTravelTicket(const QString& typeName)
{
    return typeName.contains(QStringLiteral("客票")); // 铁路电子客票, 航空运输电子客票行程单
}
