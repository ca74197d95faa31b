#include "capture/capture_workflow.h"

#include "capture/invoice_form.h"
#include "capture/scan_window.h"
#include "ledger/compact_date.h"
#include "platform/console.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QTimer>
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
      m_check(std::make_unique<QFutureWatcher<::Result<std::string>>>()),
      m_stopRead(std::make_shared<std::atomic<bool>>(false)),
      m_readPage(std::make_shared<std::atomic<int>>(0)),
      m_read(std::make_unique<QFutureWatcher<InvoiceFile::Read>>()),
      m_progressTimer(std::make_unique<QTimer>())
{
    QObject::connect(m_check.get(), &QFutureWatcherBase::finished, m_check.get(),
                     [this] { checkAnswered(); });
    QObject::connect(m_read.get(), &QFutureWatcherBase::finished, m_read.get(),
                     [this] { fileRead(); });
    m_progressTimer->setInterval(100);
    QObject::connect(m_progressTimer.get(), &QTimer::timeout, m_progressTimer.get(),
                     [this] { showProgress(); });
}

CaptureWorkflow::~CaptureWorkflow()
{
    m_checking = false;
    m_check->disconnect();
    m_check->waitForFinished(); // bounded by the check's own time limit
    m_stopRead->store(true);
    m_read->disconnect();
    m_read->waitForFinished();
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
    m_scanWindow.showStatus(kBusyNotice);
    m_form.showStatus(kBusyNotice);
}

void CaptureWorkflow::savedQuietly(const QString& number, const QString& claimant,
                                   const QString& amount)
{
    ++m_savedQuietly;
    m_scanWindow.showStatus(QStringLiteral("已登记：%1 %2 %3（本次第 %4 张）")
                                .arg(number, claimant, amount)
                                .arg(m_savedQuietly));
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
    const bool idle = m_files.isEmpty() && !m_reading;
    m_files << paths;
    if (idle && !m_form.isVisible())
        nextFile();
}

void CaptureWorkflow::nextFile()
{
    if (m_reading)
        return;
    if (m_files.isEmpty()) {
        m_scanWindow.showWaiting();
        return;
    }
    m_readPath = m_files.takeFirst();
    m_reading = true;
    m_stopRead->store(false);
    m_readPage->store(0);
    const InvoiceFile reader = m_reader;
    const QString path = m_readPath;
    const auto stop = m_stopRead;
    const auto page = m_readPage;
    m_read->setFuture(QtConcurrent::run([reader, path, stop, page] {
        return reader.read(path, {[page](int p) { page->store(p); }, stop.get()});
    }));
    m_progressTimer->start();
}

void CaptureWorkflow::showProgress()
{
    if (!m_progress) {
        // Shown only once a read takes longer than half a second.
        m_progress = std::make_unique<QProgressDialog>();
        m_progress->setWindowTitle(QStringLiteral("读取电子发票"));
        m_progress->setCancelButtonText(QStringLiteral("取消"));
        m_progress->setRange(0, InvoiceFile::kMaxPages);
        m_progress->setMinimumDuration(400);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        QObject::connect(m_progress.get(), &QProgressDialog::canceled, m_progress.get(),
                         [this] { m_stopRead->store(true); });
    }
    const int page = m_readPage->load();
    m_progress->setLabelText(QStringLiteral("正在读取 %1，第 %2 页")
                                 .arg(QFileInfo(m_readPath).fileName())
                                 .arg(page + 1));
    m_progress->setValue(page);
}

void CaptureWorkflow::fileRead()
{
    m_progressTimer->stop();
    m_progress.reset();
    m_reading = false;
    const InvoiceFile::Read read = m_read->result();
    if (read.ok() && capture(read->payload, read->buyerTaxnum,
                             Ledger::OriginalFile{read->fileName, read->bytes}))
        return; // the next file waits until this form is left
    if (!read.ok() && read.error() != ReadControl::kCancelled)
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle),
                       InvoiceFile::failureNotice(m_readPath, read.error()));
    nextFile(); // 取消 goes on with the next file
}

bool CaptureWorkflow::capture(const QString& payload, const QString& buyerTaxnum,
                              std::optional<Ledger::OriginalFile> original)
{
    // First of all, so it holds even when the payload is then rejected.
    m_form.closeInvoiceFields();
    m_form.setOriginal(std::move(original));
    try {
        const CaptureDecision::Result result =
            m_decision.first(payload, m_form.mode() == F::ScanMode, buyerTaxnum);
        if (result.outcome != Outcome::Rejected)
            m_scanWindow.showStatus(QString()); // taken: an older word no longer holds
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
        m_scanWindow.showStatus(result.failure); // why it was not taken, without a box
        return false;
    case Outcome::LedgerFailed:
        m_form.setInvoice(result.invoice);
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle), result.failure);
        m_scanWindow.showWaiting();
        return false;
    case Outcome::NotOwn: // the question was answered: the form gives way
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
        if (m_form.mode() == F::ScanMode)
            // Stops a clerk typing on: a sound, and a box Enter does not close.
            m_seams.notice(
                QString::fromUtf8(platform::kInfoTitle),
                QStringLiteral("该发票已于 %1 由 %2 完成报销！")
                    .arg(compact_date::shown(result.claim.claimdate), result.claim.claimant),
                platform::NoticeButtons::Acknowledge);
        return true;
    case Outcome::CheckNeeded:
        break; // started by capture()
    }
    return false;
}
