#include "platform/message_box_style.h"
#include "platform/notice.h"
#include "platform/utf16.h"

#include <windows.h>

namespace platform {

unsigned int messageBoxStyle(const NoticeRequest& request)
{
    UINT type = request.buttons == NoticeButtons::OkCancel ? MB_OKCANCEL : MB_OK;
    if (request.topMost)
        type |= MB_TOPMOST;
    return type;
}

bool presentNotice(const NoticeRequest& request)
{
    // No owner window: the program's windows stay usable while the box is shown.
    return MessageBoxW(nullptr, widen(request.text).c_str(), widen(request.title).c_str(),
                       messageBoxStyle(request)) == IDOK;
}

} // namespace platform
