#include "history/criteria_text.h"

#include "ledger/compact_date.h"

#include <QStringList>

QString criteria_text::of(const Ledger::SearchCriteria& c)
{
    const auto range = [](const QString& caption, const QString& from, const QString& to) {
        return QStringLiteral("%1 %2 至 %3")
            .arg(caption, compact_date::shown(from), compact_date::shown(to));
    };
    QStringList parts = {range(QStringLiteral("报销日期"), c.claimFrom, c.claimTo),
                         range(QStringLiteral("开票日期"), c.issueFrom, c.issueTo)};
    const std::pair<QString, const QString*> texts[] = {
        {QStringLiteral("发票代码"), &c.code},   {QStringLiteral("发票号码"), &c.number},
        {QStringLiteral("报销人"), &c.claimant}, {QStringLiteral("核验人"), &c.checker},
        {QStringLiteral("备注"), &c.remark},     {QStringLiteral("发票类型"), &c.type},
        {QStringLiteral("报销单号"), &c.claimNo}};
    for (const auto& [caption, value] : texts)
        if (!value->isEmpty())
            parts << QStringLiteral("%1含“%2”").arg(caption, *value);
    for (const auto& [caption, value] : {std::pair{Ledger::kDepartmentCaption, c.department},
                                         {Ledger::kCategoryCaption, c.category}})
        if (!value.isEmpty())
            parts << QStringLiteral("%1为“%2”").arg(caption, value);
    const auto amount = [](double v) { return QString::number(v, 'f', 2); };
    if (c.amountFrom && c.amountTo)
        parts << (*c.amountFrom == *c.amountTo
                      ? QStringLiteral("金额 %1").arg(amount(*c.amountFrom))
                      : QStringLiteral("金额 %1 至 %2")
                            .arg(amount(*c.amountFrom), amount(*c.amountTo)));
    else if (c.amountFrom)
        parts << QStringLiteral("金额不少于 %1").arg(amount(*c.amountFrom));
    else if (c.amountTo)
        parts << QStringLiteral("金额不多于 %1").arg(amount(*c.amountTo));
    if (c.uncheckedOnly)
        parts << QStringLiteral("仅未核验");
    if (c.flaggedOnly)
        parts << QStringLiteral("仅状态异常");
    if (c.followUpOnly)
        parts << QStringLiteral("待跟进（按报销人）");
    return QStringLiteral("查询条件：") + parts.join(QStringLiteral("；"));
}
