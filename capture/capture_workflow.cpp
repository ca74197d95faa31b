#include "capture/capture_workflow.h"

#include "capture/invoice_form.h"
#include "capture/scan_window.h"
#include "platform/console.h"

#include <exception>

namespace {

// An unexpected failure while a payload was decided.
const QString kCaptureFailed = QStringLiteral("发票处理失败：");

} // namespace

using F = FpInfoWindow;
using Outcome = CaptureDecision::Outcome;

CaptureWorkflow::CaptureWorkflow(FpInfoWindow& form, SmWindow& scanWindow, CaptureDecision decision,
                                 InvoiceFile reader, UiSeams seams)
    : m_form(form), m_scanWindow(scanWindow), m_decision(std::move(decision)),
      m_reader(std::move(reader)), m_seams(std::move(seams))
{
}

void CaptureWorkflow::enterScanMode()
{
    m_form.setMode(F::ScanMode);
}

void CaptureWorkflow::run(const QString& payload)
{
    capture(payload);
}

void CaptureWorkflow::formLeft()
{
    if (m_files.isEmpty())
        m_scanWindow.showWaiting();
    else
        QMetaObject::invokeMethod(
            &m_scanWindow, [this] { nextFile(); }, Qt::QueuedConnection);
}

void CaptureWorkflow::runFiles(const QStringList& paths)
{
    const bool idle = m_files.isEmpty();
    m_files << paths;
    if (idle && !m_form.isVisible())
        nextFile();
}

void CaptureWorkflow::nextFile()
{
    while (!m_files.isEmpty()) {
        const QString path = m_files.takeFirst();
        const InvoiceFile::Read read = m_reader.read(path);
        if (!read.ok()) {
            m_seams.notice(QString::fromUtf8(platform::kInfoTitle),
                           InvoiceFile::failureNotice(path, read.error()));
            continue;
        }
        if (capture(*read))
            return; // the next file waits until this form is left
    }
    m_scanWindow.showWaiting();
}

bool CaptureWorkflow::capture(const QString& payload)
{
    // First of all, so it holds even when the payload is then rejected.
    m_form.closeInvoiceFields();
    try {
        return render(m_decision.decide(payload, m_form.mode() == F::ScanMode));
    } catch (const std::exception& e) {
        // Unexpected failures end this capture; what was done stays done and
        // the scan window waits for the next invoice.
        const QString what = QString::fromUtf8(e.what());
        console::line(QStringLiteral("Capture failed: ") + what);
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle), kCaptureFailed + what);
        m_scanWindow.showWaiting();
        return false;
    }
}

bool CaptureWorkflow::render(const CaptureDecision::Result& result)
{
    switch (result.outcome) {
    case Outcome::Rejected:
        return false;
    case Outcome::LedgerFailed:
        m_form.setInvoice(result.invoice);
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle), result.failure);
        m_scanWindow.showWaiting();
        return false;
    case Outcome::NotOwn:
        m_form.setInvoice(result.invoice);
        m_scanWindow.showWaiting();
        return false;
    case Outcome::Abandoned:
        m_form.setInvoice(result.invoice);
        m_form.hide();
        m_scanWindow.showWaiting();
        return false;
    case Outcome::ReadyToClaim:
        m_form.showReadyToClaim(result.invoice);
        return true;
    case Outcome::AlreadyClaimed:
        m_form.showClaimed(result.invoice, result.claim);
        return true;
    }
    return false;
}
