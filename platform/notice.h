#pragma once

#include <functional>
#include <string>

// A message box without owner window. Plain C++ so that the Windows side can
// build it on MessageBoxW without Qt.
namespace platform {

// Title of most of the program's notices.
inline constexpr const char* kInfoTitle = "提示信息";

enum class NoticeButtons
{
    Ok,
    OkCancel,
    YesNo, // 是 answers true; 否 is the default
    // OK goes ahead with something doubtful (a claim the check warned of):
    // 确定/取消 with 取消 as the default, so Enter alone answers it.
    Doubt,
    // A warning that stops the user: a sound, and one button 知道了 that
    // Enter does not press (Space does), so typing on does not dismiss it.
    Acknowledge,
};

struct NoticeRequest
{
    std::string title; // UTF-8
    std::string text;  // UTF-8
    NoticeButtons buttons = NoticeButtons::Ok;
    bool topMost = true;
};

// Shows the notice and waits until it is dismissed. Returns whether OK (or
// 是) was pressed; closing the box counts as Cancel (否) where it exists.
// MessageBoxW cannot refuse Enter, nor tell a scan from an answer:
// UiSeams::system() shows Acknowledge with the program's own box
// (acknowledge_box), and YesNo and Doubt with question_box, on every system.
bool showNotice(const NoticeRequest& request);

// Where a responder is installed, showNotice hands every request to it
// instead of showing a box. Tests use this so that nothing waits on a dialog.
using NoticeResponder = std::function<bool(const NoticeRequest&)>;
void setNoticeResponder(NoticeResponder responder);

} // namespace platform
