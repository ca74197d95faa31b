#include "capture/check_questions.h"

namespace check_questions {

Answered doubtsOf(const std::vector<OnlineCheck::Finding>& found)
{
    Answered answered;
    for (const OnlineCheck::Finding& f : found) {
        if (!f.doubt.isEmpty())
            answered.doubts << f.doubt;
        if (answered.amount.isEmpty())
            answered.amount = f.amount;
    }
    answered.doubts.removeDuplicates();
    return answered;
}

Answer ask(const std::vector<OnlineCheck::Finding>& found, const UiSeams::Notify& notify,
           Answered* answered)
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
    if (answered)
        *answered = doubtsOf(found);
    return Answer::Proceed;
}

} // namespace check_questions
