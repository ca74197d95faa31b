#pragma once

#include "check/online_check.h"
#include "platform/ui_seams.h"

#include <QStringList>

#include <vector>

// Asks the clerk about what the check service found, in its order: another
// buyer is told and ends the capture; each doubt (another amount, a remark
// such as 该发票已被红冲) is a question whose safe answer is not to go on.
namespace check_questions {

enum class Answer
{
    Proceed, // nothing found, or every doubt answered with 确定
    NotOwn,  // issued to another company: told, not asked
    Abandon, // the clerk chose not to go on
};

// What the clerk claimed through: each doubt's log text and the amount the
// service named, where it named one.
struct Answered
{
    QStringList doubts;
    QString amount;
};

// Proceed fills `answered` with the doubts answered 确定.
Answer ask(const std::vector<OnlineCheck::Finding>& found, const UiSeams::Notify& notify,
           Answered* answered = nullptr);

// The doubts a batch line's findings hold, as claiming it through them keeps them.
Answered doubtsOf(const std::vector<OnlineCheck::Finding>& found);

} // namespace check_questions
