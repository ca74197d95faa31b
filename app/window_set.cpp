#include "app/window_set.h"

#include "capture/batch_window.h"
#include "capture/capture_workflow.h"
#include "capture/invoice_form.h"
#include "capture/scan_window.h"
#include "history/history_window.h"
#include "invoice/qr_payload.h"

#include <QCoreApplication>

WindowSet::WindowSet(const Config& config)
{
    m_mainWindow =
        std::make_unique<MainWindow>(config.main, config.news, config.ledger, config.seams);
    if (config.showMainWindow)
        m_mainWindow->show();

    // Built after the main window is shown, all hidden: scan window, invoice form, history.
    m_scanWindow = std::make_unique<SmWindow>(config.seams);
    m_invoiceForm = new FpInfoWindow(config.seams, m_mainWindow.get(), config.costs, config.types);
    const OnlineCheck check(config.checkHost, config.checkPort);
    m_historyWindow = std::make_unique<InfoSqlWindow>(
        config.ledger, config.seams,
        InfoSqlWindow::Options{config.corrections, config.main.corpname,
                               InfoSqlWindow::RecheckService{check, config.taxnum}, config.costs});
    const CaptureDecision decision(config.ledger, check, config.taxnum, config.types);
    m_batchWindow = std::make_unique<BatchWindow>(
        config.ledger, decision, InvoiceFile(QrPayload::rule(config.types)), config.types,
        config.seams, config.main.corpname, config.costs, config.mailbox);
    BatchWindow* batch = m_batchWindow.get();
    m_capture = std::make_unique<CaptureWorkflow>(
        *m_invoiceForm, *m_scanWindow, decision,
        ClaimSave(config.ledger, config.types, config.costs.requireCategory),
        InvoiceFile(QrPayload::rule(config.types)), config.seams, config.habits,
        [batch](const QStringList& paths) { batch->addFiles(paths); });
    wire();
}

WindowSet::~WindowSet()
{
    m_capture.reset();
    m_batchWindow.reset();
    m_historyWindow.reset();
    m_scanWindow.reset();
    m_mainWindow.reset(); // and the invoice form with it
}

void WindowSet::wire()
{
    MainWindow* main = m_mainWindow.get();
    SmWindow* scan = m_scanWindow.get();
    QObject::connect(main, &MainWindow::scanRequested, scan, &SmWindow::openScan);
    CaptureWorkflow* capture = m_capture.get();
    QObject::connect(scan, &SmWindow::scanOpened, scan, [capture] { capture->enterScanMode(); });
    QObject::connect(main, &MainWindow::manualEntryRequested, scan,
                     [capture] { capture->enterManualMode(); });
    QObject::connect(main, &MainWindow::historyRequested, m_historyWindow.get(),
                     &InfoSqlWindow::openHistory);
    QObject::connect(scan, &SmWindow::payloadEntered, scan,
                     [capture](const QString& payload) { capture->run(payload); });
    QObject::connect(scan, &SmWindow::filesChosen, scan,
                     [capture](const QStringList& paths) { capture->filesChosen(paths); });
    QObject::connect(main, &MainWindow::batchRequested, m_batchWindow.get(),
                     &BatchWindow::openBatch);
    QObject::connect(main, &MainWindow::mailRequested, m_batchWindow.get(),
                     &BatchWindow::collectMail);
    QObject::connect(scan, &SmWindow::mailRequested, m_batchWindow.get(),
                     &BatchWindow::collectMail);
    QObject::connect(main, &MainWindow::quitConfirmed, main, [] { QCoreApplication::exit(0); });
    // Closed, each gives the focus back to the button that opened it.
    main->returnFocusFrom(scan, MainWindow::Opener::Entry);
    main->returnFocusFrom(m_invoiceForm, MainWindow::Opener::Entry);
    main->returnFocusFrom(m_batchWindow.get(), MainWindow::Opener::Entry);
    main->returnFocusFrom(m_historyWindow.get(), MainWindow::Opener::History);
}
