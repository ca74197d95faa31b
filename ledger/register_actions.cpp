#include "ledger/register_actions.h"

LongAction register_actions::backup(const Ledger& ledger, const QString& target)
{
    return {QStringLiteral("数据备份"),
            QStringLiteral("正在备份至 %1").arg(target),
            QStringLiteral("取消"),
            1000,
            [ledger, target](const LongAction::Control& control) {
                const Result<void> done = ledger.backup(target, {control.progress, control.stop});
                if (done)
                    return QStringList{QStringLiteral("数据已备份至") + target};
                if (done.error() == Ledger::kCopyCancelled)
                    return QStringList{QStringLiteral("数据备份已取消，未写入任何文件")};
                return QStringList{QStringLiteral("数据备份失败：") + done.error()};
            },
            QStringLiteral("操作结果：")};
}

LongAction register_actions::restore(const Ledger& ledger, const QString& backup,
                                     const QString& keep)
{
    return {QStringLiteral("数据恢复"), QStringLiteral("正在从 %1 恢复").arg(backup),
            QStringLiteral("取消"), 1000,
            [ledger, backup, keep](const LongAction::Control& control) {
                const Result<void> done =
                    ledger.restore(backup, keep, {control.progress, control.stop});
                if (done)
                    return QStringList{
                        QStringLiteral("数据已从 %1 恢复，原登记库保留为 %2").arg(backup, keep)};
                if (done.error() == Ledger::kCopyCancelled)
                    return QStringList{QStringLiteral("数据恢复已取消，登记库未改动")};
                return QStringList{QStringLiteral("数据恢复失败：") + done.error()};
            }};
}
