#include "app/application.h"

#include "app/main_window.h"
#include "capture/invoice_form.h"
#include "ledger/ledger.h"
#include "ledger/ledger_error.h"
#include "platform/notice_qt.h"
#include "platform/paths.h"
#include "platform/process_query.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include <optional>

Application::Application() = default;
Application::~Application()
{
    m_mainWindow.reset();
    m_qapp.reset();
}

int Application::run(int& argc, char** argv)
{
    // 1. Service host settings.
    m_settings = ConnectSettings::load(paths::connectIni());

    // 2. The ledger, when it is missing. An existing file is neither checked nor changed.
    std::optional<LedgerError> ledgerFailure;
    if (!QFileInfo::exists(paths::ledgerFile())) {
        try {
            Ledger(paths::ledgerFile()).create();
        } catch (const LedgerError& e) {
            ledgerFailure = e;
        }
    }

    // 3. The toolkit's application object.
    m_qapp = std::make_unique<QApplication>(argc, argv);
    const QString infoTitle = QString::fromUtf8(platform::kInfoTitle);
    if (ledgerFailure) {
        platform::notice(infoTitle, ledgerFailure->noticeText());
        return 1;
    }

    // 4. Single-instance guard; a failed query lets start-up go on.
    const QString image = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const std::optional<int> running = platform::countProcesses(image.toStdString());
    if (running && *running > 1) {
        platform::notice(infoTitle, QStringLiteral("程序已经运行！"), platform::NoticeButtons::Ok,
                         false);
        return 0;
    }

    // 6. Company profile and windows.
    m_profile = CompanyProfile::load(paths::userIni());
    if (!m_profile.missing.isEmpty())
        platform::notice(infoTitle, QStringLiteral("公司信息未配置：") + paths::userIni() +
                                        QLatin1Char(' ') + m_profile.missing.join(QLatin1Char(' ')));
    buildWindows();

    // 7. The event loop.
    return m_qapp->exec();
}

void Application::buildWindows()
{
    m_mainWindow = std::make_unique<MainWindow>(m_profile.corpname, m_settings.taxsite);
    m_mainWindow->show();

    m_invoiceForm = new FpInfoWindow(m_mainWindow.get());

    QObject::connect(m_mainWindow.get(), &MainWindow::manualEntryRequested, m_invoiceForm,
                     &FpInfoWindow::prepareManualEntry);
    QObject::connect(m_mainWindow.get(), &MainWindow::quitConfirmed, m_qapp.get(),
                     [] { QCoreApplication::exit(0); });
}
