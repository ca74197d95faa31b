#pragma once

#include "capture/capture_decision.h"
#include "platform/ui_seams.h"

class FpInfoWindow;
class SmWindow;

// Takes one scanned invoice from payload to invoice form: the decision is
// made without windows, and this class renders it on the form and the scan
// window.
class CaptureWorkflow
{
public:
    CaptureWorkflow(FpInfoWindow& form, SmWindow& scanWindow, CaptureDecision decision,
                    UiSeams seams);

    // Runs on Enter in the scan window's input field.
    void run();

private:
    void render(const CaptureDecision::Result& result);

    FpInfoWindow& m_form;
    SmWindow& m_scanWindow;
    CaptureDecision m_decision;
    UiSeams m_seams;
};
