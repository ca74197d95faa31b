#include "app/application.h"

#include "app/claim_settings.h"
#include "app/company_dialog.h"
#include "app/running_copy.h"
#include "app/toolkit_translation.h"
#include "app/version_file.h"
#include "app/version_gate.h"
#include "app/window_set.h"
#include "ledger/ledger.h"
#include "ledger/ledger_error.h"
#include "mail/mailbox_settings.h"
#include "platform/console.h"
#include "platform/notice_qt.h"
#include "platform/paths.h"
#include "platform/process_query.h"
#include "platform/secret_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <optional>

namespace {
// How long a start waits for a copy that is ending to go.
constexpr qint64 kEndingCopyWaitMs = 3000;
} // namespace

Application::Application() = default;
Application::~Application()
{
    m_runningCopy.reset();
    m_windows.reset();
    m_qapp.reset();
}

int Application::run(int& argc, char** argv)
{
    // 1. Service host settings.
    m_settings = ConnectSettings::load(paths::connectIni());

    // 2. The ledger: made when it is missing or empty, otherwise brought up the
    // schema ladder. A file that holds no register is neither checked nor changed.
    std::optional<LedgerError> ledgerFailure;
    // The same register (and on a server the same connection) serves every window.
    m_ledger = std::make_unique<Ledger>(m_settings.ledgerUrl.isEmpty()
                                            ? Ledger(paths::ledgerFile())
                                            : Ledger::onServer(m_settings.ledgerUrl,
                                                               kConnectTimeoutSeconds,
                                                               m_settings.ledgerTimeoutSeconds));
    const bool making = m_ledger->needsCreating();
    try {
        m_ledger->open();
    } catch (const LedgerError& e) {
        if (making)
            ledgerFailure = e;
        else // a file the program cannot write: each operation says so in its turn
            console::line(QStringLiteral("Register not brought up to date: ") + e.message());
    }

    // 3. The toolkit's application object.
    m_qapp = std::make_unique<QApplication>(argc, argv);
    toolkit_translation::install(*m_qapp);
    const QString infoTitle = QString::fromUtf8(platform::kInfoTitle);
    if (ledgerFailure) {
        platform::notice(infoTitle, ledgerFailure->noticeText());
        return 1;
    }
    // A file register holding an invoice twice: said, and the program goes on.
    try {
        if (const QStringList twice = m_ledger->invoicesStoredTwice(); !twice.isEmpty())
            platform::notice(infoTitle, Ledger::kStoredTwiceAdvice.arg(
                                            twice.mid(0, 20).join(QLatin1Char('\n'))));
    } catch (const LedgerError& e) {
        console::line(QStringLiteral("Register not checked for invoices stored twice: ") +
                      e.message());
    }

    // 4. Single-instance guard; a failed query lets start-up go on.
    const QString image = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    std::optional<int> running = platform::countProcesses(image.toStdString());
    // A copy that answers is running: its window comes forward. One that
    // does not may be ending: it is given 3 s to go.
    if (running && *running > 1 && !RunningCopy::askToRaise(RunningCopy::socketName())) {
        QElapsedTimer waited;
        waited.start();
        while (running && *running > 1 && waited.elapsed() < kEndingCopyWaitMs) {
            QThread::msleep(100);
            running = platform::countProcesses(image.toStdString());
        }
    }
    if (running && *running > 1) {
        platform::notice(infoTitle, QStringLiteral("程序已经运行！"), platform::NoticeButtons::Ok,
                         false);
        return 0;
    }

    // 5. Version gate; an outdated client hands over to the updater and opens no window.
    m_service = std::make_unique<ServiceClient>(m_settings.host, m_settings.port,
                                                m_settings.timeoutSeconds);
    const ServiceClient& service = *m_service;
    const QString version = version_file::read(paths::versionIni());
    console::line(version);
    const ServiceClient::Reply current =
        service.exchange("checkClientVersion", ServiceClient::kVersionReplyBytes);
    if (version_gate::judge(version, current) == version_gate::Verdict::Fail) {
        if (!version_gate::handOff())
            platform::notice(infoTitle, QStringLiteral("程序版本已过期，未能启动升级程序：") +
                                            paths::updater());
        return 0;
    }
    // A host that could not be reached for the version is not asked again for news.
    const ServiceClient::Status status = ServiceClient::statusOf(current);
    m_hostDown =
        status == ServiceClient::Status::Unreachable || status == ServiceClient::Status::TimedOut;
    if (m_hostDown)
        m_hostDownFailure = current.error();

    // 6. Company profile and windows.
    m_profile = CompanyProfile::load(paths::userIni());
    if (!m_profile.missing.isEmpty())
        platform::notice(infoTitle, QStringLiteral("公司信息未配置：") + paths::userIni() +
                                        QLatin1Char(' ') +
                                        m_profile.missing.join(QLatin1Char(' ')));
    buildWindows(service);
    // The sample company is asked about once the main window shows.
    if (m_profile.isSample())
        QTimer::singleShot(0, m_qapp.get(), [this] { setUpCompany(); });
    m_runningCopy = std::make_unique<RunningCopy>(RunningCopy::socketName(), [this] {
        MainWindow& main = m_windows->mainWindow();
        main.setWindowState(main.windowState() & ~Qt::WindowMinimized);
        main.show();
        main.raise();
        main.activateWindow();
    });

    // 7. The event loop.
    return m_qapp->exec();
}

void Application::setUpCompany()
{
    const auto answer = CompanyDialog::ask(&m_windows->mainWindow());
    if (!answer)
        return; // asked again at the next start
    const Result<void> saved =
        CompanyProfile::save(paths::userIni(), answer->first, answer->second);
    if (!saved) {
        platform::notice(QString::fromUtf8(platform::kInfoTitle),
                         QStringLiteral("公司信息未能保存：") + paths::userIni() +
                             QLatin1Char(' ') + saved.error());
        return;
    }
    // The windows are built anew for the company, as at a start.
    m_profile = CompanyProfile::load(paths::userIni());
    m_windows.reset();
    buildWindows(*m_service);
}

void Application::buildWindows(const ServiceClient& service)
{
    const auto news = [&]() {
        if (m_hostDown)
            return ServiceClient::Reply::failure(m_hostDownFailure);
        return service.exchange("news", ServiceClient::kNewsReplyBytes,
                                [] { console::line(QStringLiteral("已建立连接")); });
    };
    WindowSet::Config config{
        {m_profile.corpname, m_settings.taxsite, m_settings.maker, paths::versionIni()},
        news,
        *m_ledger,
        UiSeams::system(),
        m_settings.checkHost,
        m_settings.checkPort,
        m_profile.taxnum,
        InvoiceTypes::load(paths::userIni())};
    const ClaimSettings claims = ClaimSettings::load(paths::userIni());
    config.corrections = claims.corrections;
    config.habits = {claims.remember, claims.confirmSaves};
    config.costs = CostLists::load(paths::userIni());
    config.mailbox = {MailboxSettings::load(paths::userIni()), SecretStore::system()};
    for (const QString& problem : config.mailbox.settings.problems)
        console::line(QStringLiteral("[Mailbox] ") + problem);
    m_windows = std::make_unique<WindowSet>(config);
}
