#include "einvoice/read_control.h"

const QString ReadControl::kCancelled = QStringLiteral("已取消");
