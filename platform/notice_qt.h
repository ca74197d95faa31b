#pragma once

#include "platform/notice.h"

#include <QString>

// Qt-side convenience over platform::showNotice.
namespace platform {

inline bool notice(const QString& title, const QString& text,
                   NoticeButtons buttons = NoticeButtons::Ok, bool topMost = true)
{
    return showNotice({title.toStdString(), text.toStdString(), buttons, topMost});
}

} // namespace platform
