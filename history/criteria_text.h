#pragma once

#include "ledger/ledger.h"

#include <QString>

namespace criteria_text {

// The criteria as the printed sheet and an archive's manifest name them:
// "查询条件：报销日期 … 至 …；开票日期 … 至 …；发票代码含“…”…".
QString of(const Ledger::SearchCriteria& criteria);

} // namespace criteria_text
