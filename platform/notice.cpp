#include "platform/notice.h"

namespace platform {

// Shows the box on this system: a QMessageBox on Linux, MessageBoxW on Windows.
bool presentNotice(const NoticeRequest& request);

namespace {
NoticeResponder& responder()
{
    static NoticeResponder r;
    return r;
}
} // namespace

void setNoticeResponder(NoticeResponder r)
{
    responder() = std::move(r);
}

bool showNotice(const NoticeRequest& request)
{
    if (responder())
        return responder()(request);
    return presentNotice(request);
}

} // namespace platform
