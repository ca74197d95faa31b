#include "capture/check_questions.h"

namespace check_questions {

Answer ask(const std::vector<OnlineCheck::Finding>& found, const UiSeams::Notify& notify)
{
    using Kind = OnlineCheck::Finding::Kind;
    for (const OnlineCheck::Finding& f : found) {
        const std::string notice = f.notice.toStdString();
        if (f.kind == Kind::OtherBuyer) {
            notify({platform::kInfoTitle, notice, platform::NoticeButtons::Ok, true});
            return Answer::NotOwn;
        }
        if (!notify({platform::kInfoTitle, notice, platform::NoticeButtons::Doubt, true}))
            return Answer::Abandon;
    }
    return Answer::Proceed;
}

} // namespace check_questions
