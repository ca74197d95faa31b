#include "capture/batch_check.h"

#include "capture/check_questions.h"

namespace {

using Status = ClaimBatch::Status;

QString remarkOf(const std::vector<OnlineCheck::Finding>& found)
{
    QStringList remarks;
    for (const OnlineCheck::Finding& f : found) {
        if (f.kind == OnlineCheck::Finding::Kind::OtherAmount)
            remarks << QStringLiteral("金额可能有误");
        else if (f.kind == OnlineCheck::Finding::Kind::Anomaly)
            remarks << QStringLiteral("可能存在异常：") + f.message;
    }
    remarks.removeDuplicates();
    return remarks.join(QStringLiteral("；"));
}

} // namespace

BatchCheck::BatchCheck(CaptureDecision decision, InvoiceFile reader, QObject* context,
                       Settled settled)
    : m_decision(std::move(decision)), m_reader(std::move(reader)), m_settled(std::move(settled)),
      m_work(context, kAtOnce)
{
}

BatchCheck::~BatchCheck() = default;

void BatchCheck::dropAll()
{
    m_work.dropAll();
}

void BatchCheck::checkPayload(int id, const QString& payload)
{
    const CaptureDecision decision = m_decision;
    start(id, [decision, payload] { return decide(decision, payload); });
}

void BatchCheck::checkFile(int id, const QString& path)
{
    const CaptureDecision decision = m_decision;
    const InvoiceFile reader = m_reader;
    start(id, [decision, reader, path] {
        const InvoiceFile::Read read = reader.read(path);
        if (!read.ok()) {
            ClaimBatch::Checked failed;
            failed.reason = read.error();
            return failed;
        }
        ClaimBatch::Checked checked = decide(decision, read->payload, read->buyerTaxnum,
                                             Ledger::OriginalFile{read->fileName, read->bytes});
        checked.readFrom = InvoiceFile::sourceName(read->source);
        checked.totalWithTax = read->totalWithTax;
        checked.tax = read->tax;
        checked.trip = read->trip;
        return checked;
    });
}

void BatchCheck::start(int id, const std::function<ClaimBatch::Checked()>& work)
{
    const Settled settled = m_settled;
    m_work.run<ClaimBatch::Checked>(
        [work](const BackgroundWork::Job&) {
            ClaimBatch::Checked checked;
            try {
                checked = work();
            } catch (const std::exception& e) {
                checked.reason = QString::fromUtf8(e.what());
            }
            return checked;
        },
        [settled, id](ClaimBatch::Checked checked) { settled(id, std::move(checked)); });
}

ClaimBatch::Checked BatchCheck::decide(const CaptureDecision& decision, const QString& payload,
                                       const QString& buyerTaxnum,
                                       std::optional<Ledger::OriginalFile> original)
{
    using O = CaptureDecision::Outcome;
    const CaptureDecision::Result r = decision.first(payload, true, buyerTaxnum);
    ClaimBatch::Checked c;
    if (r.outcome == O::Rejected) {
        c.reason = r.failure;
        return c;
    }
    c.invoice = r.invoice;
    switch (r.outcome) {
    case O::NotOwn:
        c.status = Status::NotOwn;
        break;
    case O::AlreadyClaimed:
        c.status = Status::Claimed;
        c.claimedOn = r.claim.claimdate;
        c.claimant = r.claim.claimant;
        break;
    case O::LedgerFailed:
        c.status = Status::Unreadable;
        c.reason = r.failure;
        break;
    default: {
        const auto answer = decision.fetch(r.invoice);
        const auto found = decision.findings(r.invoice, answer);
        const bool otherBuyer = std::any_of(found.begin(), found.end(), [](const auto& f) {
            return f.kind == OnlineCheck::Finding::Kind::OtherBuyer;
        });
        c.status = otherBuyer ? Status::NotOwn : Status::Claimable;
        c.reason = otherBuyer ? QString() : remarkOf(found);
        const check_questions::Answered doubts = check_questions::doubtsOf(found);
        c.doubts = doubts.doubts;
        c.checkedAmount = doubts.amount;
        c.unchecked = otherBuyer ? QString() : OnlineCheck::uncheckedReason(answer);
        c.original = std::move(original);
        break;
    }
    }
    return c;
}
