#pragma once

#include "capture/capture_decision.h"
#include "capture/invoice_file.h"
#include "platform/ui_seams.h"

#include <QStringList>

class FpInfoWindow;
class SmWindow;

// Takes one scanned invoice from payload to invoice form: the decision is
// made without windows, and this class renders it on the form and the scan
// window. E-invoice files go the same road, one after the other.
class CaptureWorkflow
{
public:
    CaptureWorkflow(FpInfoWindow& form, SmWindow& scanWindow, CaptureDecision decision,
                    InvoiceFile reader, UiSeams seams);

    // The scan window was opened: the form goes to scan mode.
    void enterScanMode();

    // Runs on Enter in the scan window's input field.
    void run(const QString& payload);

    // Reads the files in this order; each waits until the form of the one
    // before was left, or its payload was refused.
    void runFiles(const QStringList& paths);

    // The form was left in scan mode: the next e-invoice file when several
    // were chosen, otherwise the scan window waits again. The next file
    // starts once the form has finished closing, so it opens afresh with the
    // focus in place.
    void formLeft();

private:
    // The next file; when none shows the form, the scan window waits again.
    void nextFile();
    // Whether the form was shown, so the user now works on it.
    bool capture(const QString& payload);
    bool render(const CaptureDecision::Result& result);

    FpInfoWindow& m_form;
    SmWindow& m_scanWindow;
    CaptureDecision m_decision;
    InvoiceFile m_reader;
    UiSeams m_seams;
    QStringList m_files;
};
