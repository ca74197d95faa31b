#pragma once

#include "app/company_profile.h"
#include "service/connect_settings.h"
#include "service/service_client.h"

#include <memory>

class CaptureWorkflow;
class FpInfoWindow;
class InfoSqlWindow;
class MainWindow;
class QApplication;
class SmWindow;

// Runs the start-up sequence and holds the application windows, which live
// from start-up to exit and are shown and hidden, never rebuilt.
class Application
{
public:
    Application();
    ~Application();

    // The whole life of the program; returns the process's exit status.
    int run(int& argc, char** argv);

    MainWindow* mainWindow() const { return m_mainWindow.get(); }
    FpInfoWindow* invoiceForm() const { return m_invoiceForm; }
    SmWindow* scanWindow() const { return m_scanWindow.get(); }
    InfoSqlWindow* historyWindow() const { return m_historyWindow.get(); }

private:
    void buildWindows(const ServiceClient& service);

    ConnectSettings m_settings;
    CompanyProfile m_profile;
    bool m_hostDown = false;
    ServiceClient::Reply m_hostDownReply;
    std::unique_ptr<QApplication> m_qapp; // declared first of the Qt objects: destroyed last
    std::unique_ptr<MainWindow> m_mainWindow;
    FpInfoWindow* m_invoiceForm = nullptr; // owned by the main window
    std::unique_ptr<SmWindow> m_scanWindow;
    std::unique_ptr<InfoSqlWindow> m_historyWindow;
    std::unique_ptr<CaptureWorkflow> m_capture;
};
