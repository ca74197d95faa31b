#pragma once

#include "app/main_window.h"
#include "booking/cost_lists.h"
#include "capture/batch_window.h"
#include "capture/capture_workflow.h"
#include "invoice/invoice_types.h"
#include "ledger/ledger.h"
#include "platform/ui_seams.h"

#include <QString>

#include <memory>

class FpInfoWindow;
class InfoSqlWindow;
class SmWindow;

// The four application windows, built once and wired to one another. The
// program and the tests build them through this one class, so the tests run
// the program's own connections.
class WindowSet
{
public:
    struct Config
    {
        MainWindow::Setup main;
        MainWindow::NewsSource news;
        Ledger ledger;
        UiSeams seams;
        QString checkHost;
        quint16 checkPort = 0;
        QString taxnum;
        InvoiceTypes types;
        bool showMainWindow = true;       // shown before the other windows are built
        bool corrections = false;         // the history window may revoke and correct
        FormHabits habits = FormHabits(); // how the form helps a busy clerk
        CostLists costs = CostLists();    // what claims are booked to, and the vouchers
        BatchWindow::Mailbox mailbox = BatchWindow::Mailbox(); // where invoices arrive by mail
    };

    explicit WindowSet(const Config& config);
    ~WindowSet();

    MainWindow& mainWindow() const { return *m_mainWindow; }
    SmWindow& scanWindow() const { return *m_scanWindow; }
    FpInfoWindow& invoiceForm() const { return *m_invoiceForm; }
    InfoSqlWindow& historyWindow() const { return *m_historyWindow; }
    CaptureWorkflow& capture() const { return *m_capture; }
    BatchWindow& batchWindow() const { return *m_batchWindow; }

private:
    void wire();

    std::unique_ptr<MainWindow> m_mainWindow;
    FpInfoWindow* m_invoiceForm = nullptr; // owned by the main window
    std::unique_ptr<SmWindow> m_scanWindow;
    std::unique_ptr<InfoSqlWindow> m_historyWindow;
    std::unique_ptr<CaptureWorkflow> m_capture;
    std::unique_ptr<BatchWindow> m_batchWindow;
};
