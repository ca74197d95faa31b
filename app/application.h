#pragma once

#include "app/company_profile.h"
#include "ledger/ledger.h"
#include "service/connect_settings.h"
#include "service/service_client.h"

#include <memory>

class QApplication;
class RunningCopy;
class WindowSet;

// Runs the start-up sequence and holds the application windows, which live
// from start-up to exit and are shown and hidden, never rebuilt.
class Application
{
public:
    Application();
    ~Application();

    // The whole life of the program; returns the process's exit status.
    int run(int& argc, char** argv);

private:
    void buildWindows(const ServiceClient& service);
    // Asks for the company while user.ini names the sample; saved, it takes effect at once.
    void setUpCompany();

    // Connecting to a register on a server.
    static constexpr int kConnectTimeoutSeconds = 5;

    ConnectSettings m_settings;
    std::unique_ptr<ServiceClient> m_service;
    std::unique_ptr<Ledger> m_ledger;
    CompanyProfile m_profile;
    bool m_hostDown = false;
    ServiceClient::Failure m_hostDownFailure;
    std::unique_ptr<QApplication> m_qapp; // declared first of the Qt objects: destroyed last
    std::unique_ptr<WindowSet> m_windows;
    std::unique_ptr<RunningCopy> m_runningCopy; // a second start raises the main window
};
