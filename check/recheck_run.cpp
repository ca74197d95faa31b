#include "check/recheck_run.h"

#include "ledger/ledger_error.h"

#include <algorithm>
#include <mutex>
#include <thread>

RecheckRun::RecheckRun(OnlineCheck check, QString taxnum, Ledger ledger, int atOnce)
    : m_check(std::move(check)), m_taxnum(std::move(taxnum)), m_ledger(std::move(ledger)),
      m_atOnce(std::max(1, atOnce))
{
}

RecheckRun::Report RecheckRun::run(const std::vector<Ledger::RecheckTarget>& targets,
                                   const std::function<void(int)>& progress,
                                   const std::atomic<bool>* stop) const
{
    Report report;
    report.total = static_cast<int>(targets.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> halt{false};
    std::mutex mutex; // the report, the register's writes and the progress, one at a time
    std::vector<std::pair<size_t, Change>> changed; // with the claim's place in `targets`
    const auto work = [&] {
        for (;;) {
            if (halt || (stop && stop->load()))
                return;
            const size_t i = next++;
            if (i >= targets.size())
                return;
            const Ledger::RecheckTarget& t = targets[i];
            const OnlineCheck::Invoice invoice{t.code, t.number, t.amount, t.issueDate,
                                               t.checkCode};
            const OnlineCheck::Status status =
                OnlineCheck::status(m_check.fetch(invoice), m_taxnum);
            const std::lock_guard<std::mutex> lock(mutex);
            if (status.dailyLimit) {
                report.limited = true; // this one and the rest are left for another day
                halt = true;
                return;
            }
            try {
                const QString before =
                    m_ledger.recordRecheck(t.code, t.number, status.state, status.message);
                if (!before.isEmpty())
                    changed.push_back(
                        {i, {t.code, t.number, before, status.state, status.message}});
            } catch (const LedgerError& e) {
                report.failure = e.noticeText();
                halt = true;
                return;
            }
            ++report.asked;
            if (status.state == Ledger::kStateNoAnswer)
                ++report.unanswered;
            if (progress)
                progress(report.asked);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(m_atOnce));
    for (int n = 0; n < std::min<int>(m_atOnce, report.total); ++n)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    report.stopped = stop && stop->load() && report.left() > 0;
    // In the order the claims were stored, whichever thread asked first.
    std::sort(changed.begin(), changed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& c : changed)
        report.changed.push_back(std::move(c.second));
    return report;
}

QStringList RecheckRun::lines(const Report& report)
{
    QStringList lines;
    lines << QStringLiteral("已重新核验 %1 张，核验状态有变化 %2 张")
                 .arg(report.asked - report.unanswered)
                 .arg(report.changed.size());
    if (report.unanswered > 0)
        lines << QStringLiteral("%1 张未得到核验结果（核验服务未应答或应答格式不符），核验状态未变")
                     .arg(report.unanswered);
    if (report.limited)
        lines << QStringLiteral("核验服务已达当日查验次数上限，尚有 %1 张未重新核验，请明日再试")
                     .arg(report.left());
    else if (report.stopped)
        lines << QStringLiteral("已停止，尚有 %1 张未重新核验").arg(report.left());
    if (!report.failure.isEmpty())
        lines << report.failure;
    for (const Change& c : report.changed)
        lines << QStringLiteral("%1/%2：%3 → %4").arg(c.code, c.number, c.before, c.state);
    return lines;
}

LongAction RecheckRun::action(std::vector<Ledger::RecheckTarget> targets) const
{
    const int total = static_cast<int>(targets.size());
    return {QStringLiteral("重新核验"), QStringLiteral("正在重新核验 %1 张发票").arg(total),
            QStringLiteral("停止"), total,
            [run = *this, targets = std::move(targets)](const LongAction::Control& control) {
                return lines(run.run(targets, control.progress, control.stop));
            }};
}
