#pragma once

#include "platform/notice.h"

namespace platform {

// The MessageBoxW style for a notice: MB_OK, MB_OKCANCEL or MB_YESNO, with MB_TOPMOST
// where the notice is top-most. Windows only.
unsigned int messageBoxStyle(const NoticeRequest& request);

} // namespace platform
