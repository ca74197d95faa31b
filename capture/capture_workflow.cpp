#include "capture/capture_workflow.h"

#include "capture/invoice_form.h"
#include "capture/scan_window.h"
#include "platform/console.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace {

// An unexpected failure while a payload was decided.
const QString kCaptureFailed = QStringLiteral("发票处理失败：");

} // namespace

const QString CaptureWorkflow::kBusyNotice = QStringLiteral("正在核验上一张发票，请稍候");

using F = FpInfoWindow;
using Outcome = CaptureDecision::Outcome;

CaptureWorkflow::CaptureWorkflow(FpInfoWindow& form, SmWindow& scanWindow, CaptureDecision decision,
                                 InvoiceFile reader, UiSeams seams)
    : m_form(form), m_scanWindow(scanWindow), m_decision(std::move(decision)),
      m_reader(std::move(reader)), m_seams(std::move(seams)),
      m_check(std::make_unique<QFutureWatcher<::Result<std::string>>>())
{
    QObject::connect(m_check.get(), &QFutureWatcherBase::finished, m_check.get(),
                     [this] { checkAnswered(); });
}

CaptureWorkflow::~CaptureWorkflow()
{
    m_checking = false;
    m_check->disconnect();
    m_check->waitForFinished(); // bounded by the check's own time limit
}

void CaptureWorkflow::enterScanMode()
{
    m_form.setMode(F::ScanMode);
}

void CaptureWorkflow::run(const QString& payload)
{
    if (m_checking) {
        refuseWhileChecking();
        return;
    }
    capture(payload);
}

void CaptureWorkflow::refuseWhileChecking()
{
    m_seams.notice(QString::fromUtf8(platform::kInfoTitle), kBusyNotice);
}

void CaptureWorkflow::formLeft()
{
    m_checking = false; // Escape or 退出 during the check: its answer is dropped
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
        const CaptureDecision::Result result =
            m_decision.first(payload, m_form.mode() == F::ScanMode);
        if (result.outcome != Outcome::CheckNeeded)
            return render(result);
        startCheck(result);
        return true; // the form is shown; the next file waits for it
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

void CaptureWorkflow::startCheck(const CaptureDecision::Result& result)
{
    m_checking = true;
    m_checked = result;
    m_form.showChecking(result.invoice);
    const CaptureDecision decision = m_decision;
    const QrPayload invoice = result.invoice;
    m_check->setFuture(QtConcurrent::run([decision, invoice] { return decision.fetch(invoice); }));
}

void CaptureWorkflow::checkAnswered()
{
    if (!m_checking)
        return; // abandoned meanwhile
    m_checking = false;
    CaptureDecision::Result result = m_checked;
    try {
        result.outcome = m_decision.afterCheck(result.invoice, m_check->result());
    } catch (const std::exception& e) {
        console::line(QStringLiteral("Capture failed: ") + QString::fromUtf8(e.what()));
        result.outcome = Outcome::ReadyToClaim; // the check is advisory
    }
    if (!render(result))
        nextFile(); // the next e-invoice file, or the scan window waits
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
        m_form.hide();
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
    case Outcome::CheckNeeded:
        break; // started by capture()
    }
    return false;
}
