#pragma once

#include "capture/capture_decision.h"
#include "capture/check_questions.h"
#include "capture/claim_save.h"
#include "einvoice/invoice_file.h"
#include "platform/background_work.h"
#include "platform/ui_seams.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FpInfoWindow;
class SmWindow;
class QProgressDialog;
class QTimer;

// How the capture helps a clerk who claims many invoices.
struct FormHabits
{
    // A new invoice offers the claimant and checker of the last claim saved
    // while the program runs, selected so that typing replaces them.
    bool remember = true;
    // 添加成功！ after a save in scan mode; off, the scan window says it.
    bool confirmSaves = true;
};

// The one owner of the invoice being captured, from payload (a scan, an
// e-invoice file or a manual entry) to stored claim: it holds the mode, the
// invoice, the file it came from and the check's answer, asks CaptureDecision
// and ClaimSave, asks the clerk about what the check found, and renders every
// step on the invoice form and the scan window, which only show and report.
// E-invoice files go the same road, one after the other; several chosen at
// once make a batch.
class CaptureWorkflow
{
public:
    // The form's mode (`type`): whether a new invoice is checked online and
    // whether leaving the form brings the scan window back.
    enum Mode
    {
        ScanMode = 0,
        ManualMode = 1
    };
    using Habits = FormHabits;
    // Where several files chosen together go: the batch window.
    using OpenBatch = std::function<void(const QStringList& paths)>;

    // Connects itself to the form's reports (claimRequested, left, textDuringCheck).
    CaptureWorkflow(FpInfoWindow& form, SmWindow& scanWindow, CaptureDecision decision,
                    ClaimSave save, InvoiceFile reader, UiSeams seams, Habits habits = Habits(),
                    OpenBatch openBatch = OpenBatch());
    // Waits for a check or read still running; its answer is dropped.
    ~CaptureWorkflow();
    CaptureWorkflow(const CaptureWorkflow&) = delete;
    CaptureWorkflow& operator=(const CaptureWorkflow&) = delete;

    // The notice for a scan made while the check service is asked.
    static const QString kBusyNotice;
    // The scan window's line for a scan a question or notice held meanwhile.
    static const QString kScanReceived; // "已收到扫描，正在处理"
    // Whether the check service is being asked for the invoice on the form.
    bool checking() const { return m_checking; }
    // Whether an e-invoice file is being read.
    bool reading() const { return m_reading; }

    int mode() const { return type; }

    // The scan window was opened: scan mode.
    void enterScanMode();
    // 手动录入: manual mode, and the form empty for typing.
    void enterManualMode();

    // Runs on Enter in the scan window's input field. A new invoice in scan
    // mode is checked beside the UI thread; the form shows it meanwhile, and
    // its outcome is rendered here when the answer arrives.
    void run(const QString& payload);
    // A scan reached the form while the check runs: refused with a notice.
    void refuseWhileChecking();

    // 报销录入 on the form: a manual entry's doubts are asked about, then the
    // claim is stored with its file; the notice says how it went, and a claim
    // stored in scan mode gives way to the scan window.
    void save(const Ledger::Claim& claim);

    // Files chosen in the scan window: several make a batch, one takes the form.
    void filesChosen(const QStringList& paths);
    // Reads the files in this order; each waits until the form of the one
    // before was left, or its payload was refused.
    void runFiles(const QStringList& paths);

    // A scan typed while a question or notice was open, handed on when it
    // closed: kept, and run once the invoice before it is done with (its
    // form left). False, leaving it to be typed again, outside scan mode.
    bool holdScan(const QString& scan);

    // The form was left in scan mode: the next e-invoice file when several
    // were chosen, otherwise the scan window waits again. The next file
    // starts once the form has finished closing, so it opens afresh with the
    // focus in place.
    void formLeft();

private:
    // The scan window waits for the next scan: a held one is run first.
    void waitForScan();
    void takeHeldScan();
    // The next file, read beside the UI thread with a progress dialog when
    // it takes longer than half a second; when none shows the form, the
    // scan window waits again.
    void nextFile();
    void fileRead(const InvoiceFile::Read& read);
    void showProgress();
    // Whether the form was shown, so the user now works on it.
    // A file's invoice (`file`, as read) names its buyer where the file
    // does, offers a ticket's trip as the remark, and keeps the file for the claim.
    bool capture(const QString& payload, const InvoiceFile::Found* file = nullptr);
    bool render(const CaptureDecision::Result& result);
    void startCheck(const CaptureDecision::Result& result);
    void checkAnswered(const ::Result<std::string>& answer);
    // Asks about each doubt of a manual entry; false, with the focus on its
    // field, where the clerk chose not to save it.
    bool doubtsAnswered(const Ledger::Claim& claim);
    // A claim stored in scan mode without its notice: the scan window says so.
    void savedQuietly(const Ledger::Claim& claim);
    // The names a new invoice offers: the last claim saved, or at the first
    // claim after a start, this user's last claim in the register.
    std::optional<Ledger::ClaimFields> offeredNames();

    FpInfoWindow& m_form;
    SmWindow& m_scanWindow;
    CaptureDecision m_decision;
    ClaimSave m_save;
    InvoiceFile m_reader;
    UiSeams m_seams;
    Habits m_habits;
    OpenBatch m_openBatch;
    std::vector<QMetaObject::Connection> m_formReports; // ended with this workflow
    QStringList m_files;

    int type = ScanMode; // the form's mode
    // The e-invoice file the invoice on the form was read from, stored with
    // its claim; none for a scan or a manual entry.
    std::optional<Ledger::OriginalFile> m_original;
    QString m_link;     // a blockchain invoice's verification link, kept with its claim
    QString m_readFrom; // where the invoice was read, as the form says it (InvoiceFile::readFrom)
    QString m_trip;     // a ticket's trip, offered as the remark
    QString m_totalWithTax;               // a file's 价税合计, where it gives one
    QString m_tax;                        // a file's 税额, where it gives one
    QString m_unchecked;                  // why the check service did not judge the invoice shown
    check_questions::Answered m_answered; // the doubts the clerk claims the invoice through
    QStringList m_heldScans;              // typed behind a question, not yet run
    std::optional<Ledger::ClaimFields> m_lastNames; // of the last claim saved
    bool m_namesLooked = false;                     // the register asked for them once

    int m_savedQuietly = 0; // claims the scan window has reported
    bool m_checking = false;
    CaptureDecision::Result m_checked; // the invoice being checked

    bool m_reading = false;
    QString m_readPath;
    std::shared_ptr<std::atomic<int>> m_readPage;
    std::unique_ptr<QTimer> m_progressTimer;
    std::unique_ptr<QProgressDialog> m_progress;
    // Last, so that going away they drop and wait for their work first.
    BackgroundWork m_checkWork; // the check service's answer
    BackgroundWork m_readWork;  // an e-invoice file
    BackgroundWork m_namesWork; // the names the register knows, for the name fields
};
