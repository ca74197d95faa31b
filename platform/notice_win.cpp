#include "platform/message_box_style.h"
#include "platform/notice.h"
#include "platform/utf16.h"

#include <windows.h>

namespace platform {

unsigned int messageBoxStyle(const NoticeRequest& request)
{
    UINT type = MB_OK;
    if (request.buttons == NoticeButtons::OkCancel)
        type = MB_OKCANCEL;
    else if (request.buttons == NoticeButtons::Doubt)
        type = MB_OKCANCEL | MB_DEFBUTTON2; // Enter alone answers 取消
    else if (request.buttons == NoticeButtons::YesNo)
        type = MB_YESNO | MB_DEFBUTTON2; // Enter alone answers 否
    else if (request.buttons == NoticeButtons::Acknowledge)
        type = MB_OK | MB_ICONWARNING;
    if (request.topMost)
        type |= MB_TOPMOST;
    return type;
}

bool presentNotice(const NoticeRequest& request)
{
    // No owner window: the program's windows stay usable while the box is shown.
    const int answer = MessageBoxW(nullptr, widen(request.text).c_str(),
                                   widen(request.title).c_str(), messageBoxStyle(request));
    return answer == IDOK || answer == IDYES;
}

} // namespace platform
