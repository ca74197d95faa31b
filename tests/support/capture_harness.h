#pragma once

#include "capture/capture_workflow.h"
#include "capture/invoice_form.h"
#include "capture/scan_window.h"
#include "invoice/qr_payload.h"
#include "ledger/ledger.h"
#include "support/sample_invoice.h"
#include "support/test_support.h"

namespace testing_support {

// One computer's invoice form with its capture workflow and scan window, all
// scripted, as the program builds them, without the main window: the form's
// saves reach the register through its workflow. The check service is never
// reached (a closed port).
struct CaptureHarness
{
    explicit CaptureHarness(const Ledger& ledger, const InvoiceTypes& types = InvoiceTypes())
        : form(ui.seams(), nullptr, CostLists(), types), scan(ui.seams()),
          capture(form, scan,
                  CaptureDecision(ledger, OnlineCheck(QStringLiteral("127.0.0.1"), closedPort()),
                                  kSampleTaxnum, types),
                  ClaimSave(ledger, types), InvoiceFile(QrPayload::rule(types)), ui.seams())
    {
    }

    ScriptedUi ui;
    FpInfoWindow form;
    SmWindow scan;
    CaptureWorkflow capture;
};

} // namespace testing_support
