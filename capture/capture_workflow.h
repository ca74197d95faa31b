#pragma once

#include "capture/online_check.h"
#include "ledger/ledger.h"

#include <QString>

class FpInfoWindow;
class SmWindow;

// Takes one scanned invoice from payload to invoice form: parse, fill, look
// up the register, check a new invoice online, and show the form either ready
// for a claim or showing the earlier claim.
class CaptureWorkflow
{
public:
    CaptureWorkflow(FpInfoWindow& form, SmWindow& scanWindow, Ledger ledger, OnlineCheck check,
                    QString taxnum);

    // Runs on Enter in the scan window's input field.
    void run();

private:
    void runSteps();

    FpInfoWindow& m_form;
    SmWindow& m_scanWindow;
    Ledger m_ledger;
    OnlineCheck m_check;
    QString m_taxnum;
};
