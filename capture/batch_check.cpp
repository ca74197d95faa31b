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
    start(id, [decision, payload] {
        return std::vector<ClaimBatch::Checked>{decide(decision, payload)};
    });
}

namespace {

// A file's lines: each invoice of the file its own, the whole file kept with each claim.
std::vector<ClaimBatch::Checked> outcomes(const CaptureDecision& decision,
                                          const InvoiceFile::ReadAll& read)
{
    if (!read.ok()) {
        ClaimBatch::Checked failed;
        failed.reason = read.error();
        return {failed};
    }
    std::vector<ClaimBatch::Checked> all;
    for (const InvoiceFile::Found& found : *read) {
        ClaimBatch::Checked checked =
            BatchCheck::decide(decision, found.payload, found.buyerTaxnum,
                               Ledger::OriginalFile{found.fileName, found.bytes}, found.typeName);
        checked.readFrom = InvoiceFile::sourceName(found.source);
        checked.totalWithTax = found.totalWithTax;
        checked.tax = found.tax;
        checked.trip = found.trip;
        checked.page = found.page;
        checked.link = found.link;
        all.push_back(std::move(checked));
    }
    return all;
}

} // namespace

void BatchCheck::checkFile(int id, const QString& path)
{
    const CaptureDecision decision = m_decision;
    const InvoiceFile reader = m_reader;
    start(id, [decision, reader, path] { return outcomes(decision, reader.readAll(path)); });
}

void BatchCheck::checkBytes(int id, const QString& name, const QByteArray& bytes)
{
    const CaptureDecision decision = m_decision;
    const InvoiceFile reader = m_reader;
    start(id, [decision, reader, name, bytes] {
        return outcomes(decision, reader.readAllBytes(name, bytes, InvoiceFile::Control()));
    });
}

void BatchCheck::start(int id, const std::function<std::vector<ClaimBatch::Checked>()>& work)
{
    const Settled settled = m_settled;
    using Outcomes = std::vector<ClaimBatch::Checked>;
    m_work.run<Outcomes>(
        [work](const BackgroundWork::Job&) {
            try {
                return work();
            } catch (const std::exception& e) {
                ClaimBatch::Checked failed;
                failed.reason = QString::fromUtf8(e.what());
                return Outcomes{failed};
            }
        },
        [settled, id](Outcomes checked) { settled(id, std::move(checked)); });
}

ClaimBatch::Checked BatchCheck::decide(const CaptureDecision& decision, const QString& payload,
                                       const QString& buyerTaxnum,
                                       std::optional<Ledger::OriginalFile> original,
                                       const QString& typeName)
{
    using O = CaptureDecision::Outcome;
    const CaptureDecision::Result r = decision.first(payload, true, buyerTaxnum, typeName);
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
