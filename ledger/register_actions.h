#pragma once

#include "ledger/ledger.h"
#include "platform/long_action.h"

#include <QString>

// The register's copies as long actions (ActionRunner shows them): each
// ends with the notice that says what became of the register.
namespace register_actions {

// 数据备份 to `target`.
LongAction backup(const Ledger& ledger, const QString& target);
// 数据恢复 from `backup`, the current register kept as `keep`.
LongAction restore(const Ledger& ledger, const QString& backup, const QString& keep);

} // namespace register_actions
