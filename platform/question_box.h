#pragma once

#include "platform/notice.h"

// A question whose yes-answer goes ahead with something doubtful
// (NoticeButtons::YesNo and Doubt), the same box on every system: the safe
// answer (否, 取消) is the default and has the focus, so Enter alone keeps to
// the safe side. A scanner is a keyboard: what it types while the box is
// open (characters, then Enter) does not answer the box. Each such scan is
// held and handed on once the box is answered (held_scans), so the next
// invoice is not lost.
namespace question_box {

// Waits until the box is answered; true for 是 or 确定. Closing it is the
// safe answer.
bool ask(const platform::NoticeRequest& request);

} // namespace question_box
