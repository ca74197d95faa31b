#pragma once

#include "check/online_check.h"
#include "ledger/ledger.h"
#include "platform/long_action.h"

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

// Asks the check service again about claimed invoices, a few at a time, and
// keeps each answer in the register (Ledger::recordRecheck). Stops when told
// to, when the service says its daily limit is reached, or when the register
// cannot be written; the report says how many were asked and which changed.
// Runs on the caller's thread (beside the UI thread in the program).
class RecheckRun
{
public:
    RecheckRun(OnlineCheck check, QString taxnum, Ledger ledger, int atOnce = 3);

    struct Change
    {
        QString code, number, before, state, message;
    };
    struct Report
    {
        int total = 0;
        int asked = 0;      // answered and kept, 未应答 included
        int unanswered = 0; // of those, kept as 未应答: no state known, none changed
        std::vector<Change> changed;
        bool limited = false; // the service's daily limit stopped the run
        bool stopped = false; // told to stop
        QString failure;      // the register's failure that stopped the run
        int left() const { return total - asked; }
        // Whether some claim has no new answer: not asked, or 未应答.
        bool incomplete() const { return left() > 0 || unanswered > 0; }
    };
    // `progress` (from any of the run's threads, one at a time) gets the
    // count asked so far.
    Report run(const std::vector<Ledger::RecheckTarget>& targets,
               const std::function<void(int asked)>& progress = {},
               const std::atomic<bool>* stop = nullptr) const;

    // The lines a report gives the user: the summary, then one line per
    // changed claim ("code/number：正常 → 红冲").
    static QStringList lines(const Report& report);

    // 重新核验 as a long action: `targets` asked, its notice the report's lines.
    LongAction action(std::vector<Ledger::RecheckTarget> targets) const;

private:
    OnlineCheck m_check;
    QString m_taxnum;
    Ledger m_ledger;
    int m_atOnce;
};
