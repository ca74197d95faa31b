#include "capture/capture_workflow.h"

#include "capture/invoice_form.h"
#include "capture/scan_window.h"

#include <exception>

using F = FpInfoWindow;
using Outcome = CaptureDecision::Outcome;

CaptureWorkflow::CaptureWorkflow(FpInfoWindow& form, SmWindow& scanWindow, CaptureDecision decision,
                                 UiSeams seams)
    : m_form(form), m_scanWindow(scanWindow), m_decision(std::move(decision)),
      m_seams(std::move(seams))
{
}

void CaptureWorkflow::run()
{
    // First of all, so it holds even when the payload is then rejected.
    for (int i = F::FieldType; i <= F::FieldClaimant; ++i)
        m_form.setFieldEnabled(i, false);
    try {
        const QString payload = m_scanWindow.takePayload();
        render(m_decision.decide(payload, m_form.mode() == F::ScanMode));
    } catch (const std::exception&) {
        // Unexpected failures end the capture silently; what was done stays done.
    }
}

void CaptureWorkflow::render(const CaptureDecision::Result& result)
{
    switch (result.outcome) {
    case Outcome::Rejected:
        return;
    case Outcome::LedgerFailed:
        m_form.setInvoice(result.invoice);
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle), result.failure);
        m_scanWindow.showWaiting();
        return;
    case Outcome::NotOwn:
        m_form.setInvoice(result.invoice);
        m_scanWindow.showWaiting();
        return;
    case Outcome::Abandoned:
        m_form.setInvoice(result.invoice);
        m_form.hide();
        m_scanWindow.showWaiting();
        return;
    case Outcome::ReadyToClaim:
        m_form.showReadyToClaim(result.invoice);
        return;
    case Outcome::AlreadyClaimed:
        m_form.showClaimed(result.invoice, result.claim);
        return;
    }
}
