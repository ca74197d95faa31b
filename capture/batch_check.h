#pragma once

#include "capture/capture_decision.h"
#include "capture/claim_batch.h"
#include "einvoice/invoice_file.h"

#include "platform/background_work.h"

#include <functional>
#include <vector>

class QObject;

// Checks the lines of a batch beside the UI thread, a few at a time: a
// file is read, then every line takes the road of a single claim (parse,
// enabled types, register look-up, the check service within its limits)
// without asking anything. Each outcome is handed to `settled` on the
// thread of `context`; outcomes of lines dropped meanwhile are not.
class BatchCheck
{
public:
    // A line's outcome: one for a scan; one per invoice for a file (a PDF
    // may hold several).
    using Settled = std::function<void(int id, std::vector<ClaimBatch::Checked> checked)>;

    static constexpr int kAtOnce = 3;

    BatchCheck(CaptureDecision decision, InvoiceFile reader, QObject* context, Settled settled);
    // Waits for the checks running (each bounded by the check's limits).
    ~BatchCheck();
    BatchCheck(const BatchCheck&) = delete;
    BatchCheck& operator=(const BatchCheck&) = delete;

    void checkPayload(int id, const QString& payload);
    void checkFile(int id, const QString& path);
    // The same for a file's bytes (an attachment of a mail), named `name`.
    void checkBytes(int id, const QString& name, const QByteArray& bytes);
    // Checks not yet started are dropped; running ones end unheard.
    void dropAll();

    // The whole check of one payload, in this thread.
    static ClaimBatch::Checked decide(const CaptureDecision& decision, const QString& payload,
                                      const QString& buyerTaxnum = QString(),
                                      std::optional<Ledger::OriginalFile> original = std::nullopt,
                                      const QString& typeName = QString());

private:
    void start(int id, const std::function<std::vector<ClaimBatch::Checked>()>& work);

    CaptureDecision m_decision;
    InvoiceFile m_reader;
    Settled m_settled;
    BackgroundWork m_work; // last: going away, it waits for the checks running
};
