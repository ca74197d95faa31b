#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class IniFile;

// What a claim may be booked to and how its voucher is made, from
// config/user.ini: the departments ([Departments], one name a line), the
// expense categories with their account codes ([Categories], 差旅费 = 6601.02),
// whether a claim must name a category ([Claims] require_category = on), and
// the account a voucher credits and who makes it ([Vouchers] credit_account,
// maker), and the input VAT split out of the types whose tax is deducted
// ([Vouchers] input_vat_account, deductible: type codes, as 01,08,31).
class CostLists
{
public:
    struct Category
    {
        QString name;
        QString account; // the account code, as the bookkeeping names it; may be empty
    };

    QStringList departments;
    std::vector<Category> categories;
    bool requireCategory = false;
    QString creditAccount;
    QString maker;           // the vouchers' 制单人; empty: the operator's account
    QString inputVatAccount; // 应交税费—应交增值税（进项税额）; empty: no split
    QStringList deductible;  // the type codes whose tax is deducted

    // From the INI file at `path` (the system's code page); empty lists where
    // it or a section is missing. A name listed twice counts once.
    static CostLists load(const QString& path);
    static CostLists from(const IniFile& ini);

    QStringList categoryNames() const;
    // The category's account code; empty where the category is not listed or has none.
    QString accountOf(const QString& category) const;
    // The category a travel ticket is booked to when none is chosen: the
    // first whose name holds 差旅; empty where none does.
    QString travelCategory() const;

    // Whether an invoice of this type name is a railway or air e-ticket.
    static bool isTravelTicket(const QString& typeName);

    static const QString kCategoryMissing; // "提示信息：请选择费用类别！"
};
