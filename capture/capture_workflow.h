#pragma once

#include "capture/capture_decision.h"
#include "einvoice/invoice_file.h"
#include "platform/ui_seams.h"

#include <QStringList>

#include <atomic>
#include <memory>

class FpInfoWindow;
class SmWindow;
class QProgressDialog;
class QTimer;
template <typename T> class QFutureWatcher;

// Takes one scanned invoice from payload to invoice form: the decision is
// made without windows, and this class renders it on the form and the scan
// window. E-invoice files go the same road, one after the other.
class CaptureWorkflow
{
public:
    CaptureWorkflow(FpInfoWindow& form, SmWindow& scanWindow, CaptureDecision decision,
                    InvoiceFile reader, UiSeams seams);
    // Waits for a check still running; its answer is dropped.
    ~CaptureWorkflow();
    CaptureWorkflow(const CaptureWorkflow&) = delete;
    CaptureWorkflow& operator=(const CaptureWorkflow&) = delete;

    // The notice for a scan made while the check service is asked.
    static const QString kBusyNotice;
    // Whether the check service is being asked for the invoice on the form.
    bool checking() const { return m_checking; }
    // Whether an e-invoice file is being read.
    bool reading() const { return m_reading; }

    // The scan window was opened: the form goes to scan mode.
    void enterScanMode();

    // Runs on Enter in the scan window's input field. A new invoice in scan
    // mode is checked beside the UI thread; the form shows it meanwhile, and
    // its outcome is rendered here when the answer arrives.
    void run(const QString& payload);
    // A scan reached the form while the check runs: refused with a notice.
    void refuseWhileChecking();

    // A claim stored in scan mode without its notice: the scan window says so.
    void savedQuietly(const QString& number, const QString& claimant, const QString& amount);

    // Reads the files in this order; each waits until the form of the one
    // before was left, or its payload was refused.
    void runFiles(const QStringList& paths);

    // The form was left in scan mode: the next e-invoice file when several
    // were chosen, otherwise the scan window waits again. The next file
    // starts once the form has finished closing, so it opens afresh with the
    // focus in place.
    void formLeft();

private:
    // The next file, read beside the UI thread with a progress dialog when
    // it takes longer than half a second; when none shows the form, the
    // scan window waits again.
    void nextFile();
    void fileRead();
    void showProgress();
    // Whether the form was shown, so the user now works on it.
    // A file's invoice names its buyer where the file does, and keeps the
    // file for the claim.
    bool capture(const QString& payload, const QString& buyerTaxnum = QString(),
                 std::optional<Ledger::OriginalFile> original = std::nullopt);
    bool render(const CaptureDecision::Result& result);
    void startCheck(const CaptureDecision::Result& result);
    void checkAnswered();

    FpInfoWindow& m_form;
    SmWindow& m_scanWindow;
    CaptureDecision m_decision;
    InvoiceFile m_reader;
    UiSeams m_seams;
    QStringList m_files;

    int m_savedQuietly = 0; // claims the scan window has reported
    bool m_checking = false;
    CaptureDecision::Result m_checked; // the invoice being checked
    std::unique_ptr<QFutureWatcher<::Result<std::string>>> m_check;

    bool m_reading = false;
    QString m_readPath;
    std::shared_ptr<std::atomic<bool>> m_stopRead;
    std::shared_ptr<std::atomic<int>> m_readPage;
    std::unique_ptr<QFutureWatcher<InvoiceFile::Read>> m_read;
    std::unique_ptr<QTimer> m_progressTimer;
    std::unique_ptr<QProgressDialog> m_progress;
};
