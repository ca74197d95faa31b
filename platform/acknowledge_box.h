#pragma once

#include "platform/notice.h"

// The warning that stops the user (NoticeButtons::Acknowledge), the same box
// on every system: the warning sound, and 知道了 as its only button, which
// Space presses and Enter does not, so a name typed on with Enter, or the
// next scan, never dismisses it unseen.
namespace acknowledge_box {

// Waits until 知道了 is pressed (or the box is closed); returns true.
bool show(const platform::NoticeRequest& request);

} // namespace acknowledge_box
