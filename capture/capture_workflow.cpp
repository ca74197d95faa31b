#include "capture/capture_workflow.h"

#include "capture/check_questions.h"
#include "capture/invoice_form.h"
#include "capture/scan_window.h"
#include "einvoice/pdf_invoice.h"
#include "ledger/compact_date.h"
#include "platform/console.h"
#include "platform/held_scans.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <exception>

namespace {

// An unexpected failure while a payload was decided.
const QString kCaptureFailed = QStringLiteral("发票处理失败：");

} // namespace

const QString CaptureWorkflow::kBusyNotice = QStringLiteral("正在核验上一张发票，请稍候");
const QString CaptureWorkflow::kScanReceived = QStringLiteral("已收到扫描，正在处理");

using F = FpInfoWindow;
using Outcome = CaptureDecision::Outcome;

CaptureWorkflow::CaptureWorkflow(FpInfoWindow& form, SmWindow& scanWindow, CaptureDecision decision,
                                 ClaimSave save, InvoiceFile reader, UiSeams seams, Habits habits,
                                 OpenBatch openBatch)
    : m_form(form), m_scanWindow(scanWindow), m_decision(std::move(decision)),
      m_save(std::move(save)), m_reader(std::move(reader)), m_seams(std::move(seams)),
      m_habits(habits), m_openBatch(std::move(openBatch)),
      m_readPage(std::make_shared<std::atomic<int>>(0)),
      m_progressTimer(std::make_unique<QTimer>()), m_checkWork(&form), m_readWork(&form),
      m_namesWork(&form)
{
    // The names to complete from, read beside the UI thread: a large
    // register takes a moment to list them.
    const ClaimSave names = m_save;
    m_namesWork.run<QStringList>([names](const BackgroundWork::Job&) { return names.knownNames(); },
                                 [this](const QStringList& known) { m_form.offerNames(known); });
    // A read or a check that throws (out of memory, say) ends as a failed
    // one: the file's notice names it, the check goes on unchecked.
    m_readWork.onFailure([this](const QString& why) { fileRead(InvoiceFile::Read::failure(why)); });
    m_checkWork.onFailure(
        [this](const QString& why) { checkAnswered(::Result<std::string>::failure(why)); });
    m_progressTimer->setInterval(100);
    QObject::connect(m_progressTimer.get(), &QTimer::timeout, m_progressTimer.get(),
                     [this] { showProgress(); });
    m_formReports = {
        QObject::connect(&m_form, &FpInfoWindow::claimRequested, &m_form,
                         [this](const Ledger::Claim& claim) { this->save(claim); }),
        QObject::connect(&m_form, &FpInfoWindow::left, &m_form, [this] { formLeft(); }),
        QObject::connect(&m_form, &FpInfoWindow::textDuringCheck, &m_form,
                         [this] { refuseWhileChecking(); })};
    held_scans::setReceiver([this](const QString& scan) { return holdScan(scan); });
}

CaptureWorkflow::~CaptureWorkflow()
{
    held_scans::setReceiver({});
    for (const QMetaObject::Connection& c : m_formReports)
        QObject::disconnect(c);
    // The work beside the UI thread is dropped and waited for as it goes.
}

void CaptureWorkflow::enterScanMode()
{
    type = ScanMode;
}

void CaptureWorkflow::enterManualMode()
{
    type = ManualMode;
    m_original.reset();
    m_form.prepareManualEntry();
    if (const auto offered = offeredNames()) // as a scan offers them
        m_form.offerLastNames(*offered);
}

void CaptureWorkflow::run(const QString& payload)
{
    if (m_checking) {
        refuseWhileChecking();
        return;
    }
    capture(payload);
}

bool CaptureWorkflow::holdScan(const QString& scan)
{
    if (type != ScanMode || !(m_scanWindow.isVisible() || m_form.isVisible()))
        return false;
    m_heldScans << scan;
    // Said where the clerk looks: the scan window, and the form it waits behind.
    m_scanWindow.showStatus(kScanReceived);
    if (m_form.isVisible())
        m_form.showSaved(kScanReceived);
    QMetaObject::invokeMethod(
        &m_scanWindow, [this] { takeHeldScan(); }, Qt::QueuedConnection);
    return true;
}

void CaptureWorkflow::takeHeldScan()
{
    // One at a time, once the invoice before it is done with.
    if (m_heldScans.isEmpty() || m_checking || m_reading || !m_files.isEmpty() ||
        m_form.isVisible())
        return;
    run(m_heldScans.takeFirst());
}

void CaptureWorkflow::waitForScan()
{
    m_scanWindow.showWaiting();
    if (!m_heldScans.isEmpty())
        QMetaObject::invokeMethod(
            &m_scanWindow, [this] { takeHeldScan(); }, Qt::QueuedConnection);
}

void CaptureWorkflow::refuseWhileChecking()
{
    m_scanWindow.showStatus(kBusyNotice);
    m_form.showStatus(kBusyNotice);
}

void CaptureWorkflow::savedQuietly(const Ledger::Claim& claim)
{
    ++m_savedQuietly;
    const QString line = QStringLiteral("已登记：%1 %2 %3（本次第 %4 张）")
                             .arg(claim.fpnum, claim.claimant, claim.ttamount)
                             .arg(m_savedQuietly);
    // Said where the clerk looks next: the scan window, or the form a
    // manual entry stays in.
    if (type == ScanMode)
        m_scanWindow.showSaved(line);
    else
        m_form.showSaved(line);
}

std::optional<Ledger::ClaimFields> CaptureWorkflow::offeredNames()
{
    if (!m_habits.remember)
        return std::nullopt;
    if (!m_lastNames && !m_namesLooked) {
        m_namesLooked = true;
        m_lastNames = m_save.lastNames();
    }
    return m_lastNames;
}

bool CaptureWorkflow::doubtsAnswered(const Ledger::Claim& claim)
{
    using D = ClaimSave::Doubt::Field;
    const auto fieldOf = [](D d) {
        switch (d) {
        case D::Code:
            return F::FieldCode;
        case D::Number:
            return F::FieldNumber;
        case D::Amount:
            return F::FieldAmount;
        case D::IssueDate:
            return F::FieldIssueDate;
        case D::ClaimDate:
            break;
        }
        return F::FieldClaimDate;
    };
    for (const ClaimSave::Doubt& d : m_save.doubts(claim, compact_date::of(m_seams.today()))) {
        if (!m_seams.notice(QString::fromUtf8(platform::kInfoTitle), d.question,
                            platform::NoticeButtons::YesNo)) {
            m_form.focusField(fieldOf(d.field));
            return false;
        }
    }
    return true;
}

void CaptureWorkflow::save(const Ledger::Claim& claim)
{
    // Typed by hand: what does not look as printed is asked about first.
    if (type == ManualMode && !doubtsAnswered(claim))
        return;
    Ledger::Claim checked = claim;
    checked.unchecked = type == ManualMode ? OnlineCheck::kNotAsked : m_unchecked;
    if (type != ManualMode) {
        checked.doubts = m_answered.doubts;
        checked.checkedAmount = m_answered.amount;
        if (!m_totalWithTax.isEmpty())
            checked.withTax = m_totalWithTax; // a file's, where it gives one
        if (!m_tax.isEmpty())
            checked.tax = m_tax;
        checked.link = m_link;
    }
    const ClaimSave::Decision decision = m_save.save(checked, m_original ? &*m_original : nullptr);
    const bool saved = decision.outcome == ClaimSave::Outcome::Saved;
    const bool quiet = saved && !m_habits.confirmSaves;
    if (!quiet)
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle), decision.notice);
    if (decision.notice == ClaimSave::kClaimantMissing)
        m_form.focusField(F::FieldClaimant);
    else if (decision.notice == CostLists::kCategoryMissing)
        m_form.focusCategory();
    if (!saved)
        return;
    m_lastNames = Ledger::ClaimFields{claim.claimant, claim.chker, QString(), claim.department,
                                      claim.category};
    m_form.nameUsed(claim.claimant);
    m_form.nameUsed(claim.chker);
    m_original.reset();
    m_form.clearAfterSave();
    if (quiet)
        savedQuietly(claim);
    if (type == ScanMode) {
        m_form.hide();
        formLeft();
    }
}

void CaptureWorkflow::formLeft()
{
    m_original.reset();
    if (type != ScanMode)
        return;         // a manual entry: the main window stays
    m_checking = false; // Escape or 退出 during the check: its answer is dropped
    m_checkWork.dropAll();
    if (m_files.isEmpty())
        waitForScan();
    else
        QMetaObject::invokeMethod(
            &m_scanWindow, [this] { nextFile(); }, Qt::QueuedConnection);
}

void CaptureWorkflow::filesChosen(const QStringList& paths)
{
    if (paths.size() > 1 && m_openBatch)
        m_openBatch(paths);
    else
        runFiles(paths);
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
        waitForScan();
        return;
    }
    m_readPath = m_files.takeFirst();
    m_reading = true;
    m_readPage->store(0);
    const InvoiceFile reader = m_reader;
    const QString path = m_readPath;
    const auto page = m_readPage;
    m_readWork.run<InvoiceFile::Read>(
        [reader, path, page](const BackgroundWork::Job& job) {
            return reader.read(path, {[page](int p) { page->store(p); }, job.stopFlag()});
        },
        [this](const InvoiceFile::Read& read) { fileRead(read); });
    m_progressTimer->start();
}

void CaptureWorkflow::showProgress()
{
    if (!m_progress) {
        // Shown only once a read takes longer than half a second.
        m_progress = std::make_unique<QProgressDialog>();
        m_progress->setWindowTitle(QStringLiteral("读取电子发票"));
        m_progress->setCancelButtonText(QStringLiteral("取消"));
        m_progress->setRange(0, PdfInvoice::kMaxPages);
        m_progress->setMinimumDuration(400);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        QObject::connect(m_progress.get(), &QProgressDialog::canceled, m_progress.get(),
                         [this] { m_readWork.stopAll(); }); // the read ends as 已取消
    }
    const int page = m_readPage->load();
    m_progress->setLabelText(QStringLiteral("正在读取 %1，第 %2 页")
                                 .arg(QFileInfo(m_readPath).fileName())
                                 .arg(page + 1));
    m_progress->setValue(page);
}

void CaptureWorkflow::fileRead(const InvoiceFile::Read& read)
{
    m_progressTimer->stop();
    m_progress.reset();
    m_reading = false;
    if (read.ok() && capture(read->payload, &*read))
        return; // the next file waits until this form is left
    if (!read.ok() && read.error() != ReadControl::kCancelled)
        m_seams.notice(QString::fromUtf8(platform::kInfoTitle),
                       InvoiceFile::failureNotice(m_readPath, read.error()));
    nextFile(); // 取消 goes on with the next file
}

bool CaptureWorkflow::capture(const QString& payload, const InvoiceFile::Found* file)
{
    // First of all, so it holds even when the payload is then rejected.
    m_form.closeInvoiceFields();
    m_original =
        file ? std::optional(Ledger::OriginalFile{file->fileName, file->bytes}) : std::nullopt;
    m_readFrom = file ? InvoiceFile::readFrom(file->source) : QString();
    m_trip = file ? file->trip : QString();
    m_totalWithTax = file ? file->totalWithTax : QString();
    m_tax = file ? file->tax : QString();
    m_link = file ? file->link : QString();
    m_unchecked.clear();
    m_answered = {};
    const QString buyerTaxnum = file ? file->buyerTaxnum : QString();
    try {
        const CaptureDecision::Result result = m_decision.first(
            payload, type == ScanMode, buyerTaxnum, file ? file->typeName : QString());
        if (result.outcome != Outcome::Rejected)
            m_scanWindow.showStatus(QString()); // taken: an older word no longer holds
        if (result.outcome == Outcome::NotOwn)  // a file's buyer: told as the service would
            check_questions::ask({OnlineCheck::otherBuyer()}, m_seams.notify);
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
        waitForScan();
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
    m_checkWork.run<::Result<std::string>>(
        [decision, invoice](const BackgroundWork::Job&) { return decision.fetch(invoice); },
        [this](const ::Result<std::string>& answer) { checkAnswered(answer); });
}

void CaptureWorkflow::checkAnswered(const ::Result<std::string>& answer)
{
    if (!m_checking)
        return; // abandoned meanwhile
    m_checking = false;
    CaptureDecision::Result result = m_checked;
    result.outcome = Outcome::ReadyToClaim; // the check is advisory
    m_unchecked = OnlineCheck::uncheckedReason(answer);
    try {
        switch (check_questions::ask(m_decision.findings(result.invoice, answer), m_seams.notify,
                                     &m_answered)) {
        case check_questions::Answer::NotOwn:
            result.outcome = Outcome::NotOwn;
            break;
        case check_questions::Answer::Abandon:
            result.outcome = Outcome::Abandoned;
            break;
        case check_questions::Answer::Proceed:
            break;
        }
    } catch (const std::exception& e) {
        console::line(QStringLiteral("Capture failed: ") + QString::fromUtf8(e.what()));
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
        waitForScan();
        return false;
    case Outcome::NotOwn: // the question was answered: the form gives way
    case Outcome::Abandoned:
        m_form.setInvoice(result.invoice);
        m_form.hide();
        waitForScan();
        return false;
    case Outcome::ReadyToClaim: {
        // A ticket's trip is offered as the remark; the clerk may change it.
        std::optional<Ledger::ClaimFields> offered = offeredNames();
        if (!m_trip.isEmpty()) {
            offered = offered.value_or(Ledger::ClaimFields{});
            offered->remark = m_trip;
        }
        m_form.showReadyToClaim(result.invoice, offered);
        // A fully digital invoice's amount is its total with tax.
        m_form.showPaid(m_totalWithTax.isEmpty() && result.invoice.code.isEmpty()
                            ? result.invoice.amount
                            : m_totalWithTax,
                        m_tax);
        // Not checked online, and for a file's invoice where in it it was read.
        QStringList status;
        if (!m_unchecked.isEmpty())
            status << m_unchecked;
        if (!m_readFrom.isEmpty())
            status << m_readFrom;
        m_form.showStatus(status.join(QStringLiteral("；")));
        return true;
    }
    case Outcome::AlreadyClaimed:
        m_form.showClaimed(result.invoice, result.claim);
        if (type == ScanMode)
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
