#include "app/main_window.h"

#include "ledger/register_actions.h"
#include "platform/action_runner.h"

#include "app/about_dialog.h"
#include "app/news_items.h"
#include "ledger/compact_date.h"
#include "ledger/ledger_error.h"
#include "platform/console.h"
#include "platform/paths.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <algorithm>

MainWindow::MainWindow(const Setup& setup, const NewsSource& news, Ledger ledger, UiSeams seams,
                       QWidget* parent)
    : QMainWindow(parent), m_setup(setup), m_ledger(std::move(ledger)), m_seams(std::move(seams)),
      m_copies(std::make_unique<ActionRunner>(
          this, [this](const QString& title, const QString& text) { m_seams.notice(title, text); }))
{
    init_ui(news);
}

MainWindow::~MainWindow()
{
    m_copies.reset(); // a running backup is told to stop and waited for
}

QPoint MainWindow::startPosition(const QSize& desktop)
{
    return {static_cast<int>(desktop.width() / 2.0 - 300),
            static_cast<int>(desktop.height() / 2.0 - 200)};
}

void MainWindow::init_ui(const NewsSource& news)
{
    setWindowIcon(QIcon(paths::windowIcon()));
    setFixedSize(500, 300);
    setWindowTitle(QStringLiteral("Kovira电子发票核销系统"));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(startPosition(screen->geometry().size()));

    auto* central = new QWidget(this);
    setCentralWidget(central);

    label_icon = new QLabel(central);
    label_icon->setObjectName(QStringLiteral("label_icon"));
    label_icon->setGeometry(0, 0, 500, 50);
    label_icon->setPixmap(QPixmap(paths::titleImage()));
    label_icon->setScaledContents(true);

    labelCorp = new QLabel(QStringLiteral("公司名称:") + m_setup.corpname, central);
    labelCorp->setObjectName(QStringLiteral("labelCorp"));
    labelCorp->setGeometry(20, 260, 260, 20);

    const QString captions[5] = {QStringLiteral(" 发票录入"), QStringLiteral("发票查询 "),
                                 QStringLiteral("税局平台 "), QStringLiteral("数据备份"),
                                 QStringLiteral("关于我们 ")};
    for (int i = 0; i < 5; ++i) {
        pushButton[i] = new QPushButton(captions[i], central);
        pushButton[i]->setObjectName(QStringLiteral("pushButton_%1").arg(i));
        pushButton[i]->setGeometry(20, 65 + 30 * i, 80, 20);
    }

    entryMenu = new QMenu(pushButton[0]);
    entryMenu->setObjectName(QStringLiteral("entryMenu"));
    connect(entryMenu->addAction(QStringLiteral("扫描发票")), &QAction::triggered, this,
            &MainWindow::scanRequested);
    connect(entryMenu->addAction(QStringLiteral("手动录入")), &QAction::triggered, this,
            &MainWindow::manualEntryRequested);
    connect(entryMenu->addAction(QStringLiteral("批量报销")), &QAction::triggered, this,
            &MainWindow::batchRequested);
    connect(entryMenu->addAction(QStringLiteral("收取邮件发票")), &QAction::triggered, this,
            &MainWindow::mailRequested);
    pushButton[0]->setMenu(entryMenu);

    connect(pushButton[1], &QPushButton::clicked, this, &MainWindow::historyRequested);
    connect(pushButton[2], &QPushButton::clicked, this, &MainWindow::openTaxSite);
    // 数据备份 first, then 数据恢复.
    backupMenu = new QMenu(pushButton[3]);
    backupMenu->setObjectName(QStringLiteral("backupMenu"));
    connect(backupMenu->addAction(QStringLiteral("数据备份")), &QAction::triggered, this,
            &MainWindow::bakupdata);
    connect(backupMenu->addAction(QStringLiteral("数据恢复")), &QAction::triggered, this,
            &MainWindow::restoredata);
    pushButton[3]->setMenu(backupMenu);
    connect(pushButton[4], &QPushButton::clicked, this, &MainWindow::aboutus);

    buildNews(news);
}

// The news panel: fetched once, while the window is built.
void MainWindow::buildNews(const NewsSource& news)
{
    const ServiceClient::Reply reply =
        news ? news() : ServiceClient::Reply::failure({ServiceClient::Status::Unreachable, {}});
    newsBox = new QGroupBox(QStringLiteral("资讯"), centralWidget());
    newsBox->setObjectName(QStringLiteral("newsBox"));
    newsBox->setGeometry(120, 60, 360, 180);
    const auto labels = reply ? news_items::labels(*reply) : std::nullopt;
    if (!labels) {
        console::line(QStringLiteral("News unavailable: ") +
                      (reply ? QStringLiteral("the reply is not a list of news items")
                             : reply.error().detail));
        addNewsLabel(QStringLiteral("资讯暂不可用"));
        return;
    }
    for (const QString& text : *labels)
        addNewsLabel(text);
}

void MainWindow::addNewsLabel(const QString& richText)
{
    auto* label = new QLabel(richText, newsBox);
    label->setObjectName(QStringLiteral("newsLabel_%1").arg(newsLabels.size()));
    label->setGeometry(10, 20 + 30 * newsLabels.size(), 340, 30);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(false);
    connect(label, &QLabel::linkActivated, this,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    newsLabels << label;
}

void MainWindow::openTaxSite()
{
    QDesktopServices::openUrl(QUrl(m_setup.taxsite));
}

void MainWindow::aboutus()
{
    auto* dialog = new AboutUs(m_setup.maker, m_setup.versionFile, this);
    dialog->show();
}

void MainWindow::bakupdata()
{
    if (m_copies->running())
        return; // one at a time
    const auto target =
        m_seams.askSavePath(this, {QStringLiteral("数据备份"),
                                   paths::inWorkingFolder(compact_date::of(m_seams.today())),
                                   QStringLiteral("Bak Files (*.bak)")});
    if (!target)
        return;
    startCopy(register_actions::backup(m_ledger, *target));
}

bool MainWindow::backingUp() const
{
    return m_copies->running();
}

void MainWindow::startCopy(LongAction copy)
{
    pushButton[3]->setEnabled(false);
    m_copies->start(std::move(copy),
                    [this](const QStringList&) { pushButton[3]->setEnabled(true); });
}

namespace {

QString figuresText(const Ledger::Figures& f)
{
    return QStringLiteral("报销记录 %1 条，最近报销日期 %2，保存原件 %3 个")
        .arg(f.claims)
        .arg(f.newestClaim.isEmpty() ? QStringLiteral("无") : compact_date::shown(f.newestClaim))
        .arg(f.originals);
}

} // namespace

void MainWindow::restoredata()
{
    const QString title = QStringLiteral("数据恢复");
    if (m_copies->running())
        return; // one copy at a time
    if (!m_ledger.canRestore()) {
        m_seams.notice(title, Ledger::kServerRestore);
        return;
    }
    const QStringList chosen = m_seams.askOpenPaths(
        this, {title, paths::inWorkingFolder(QString()), QStringLiteral("Bak Files (*.bak)")});
    if (chosen.isEmpty())
        return;
    const QString& backup = chosen.first();
    Ledger::Figures restored;
    Ledger::Figures current;
    try {
        restored = Ledger::figuresOf(backup);
    } catch (const LedgerError& e) {
        m_seams.notice(title, QStringLiteral("不能用此文件恢复：%1\n%2").arg(backup, e.message()));
        return;
    }
    try {
        current = Ledger::figuresOf(m_ledger.path());
    } catch (const LedgerError& e) {
        current = Ledger::Figures(); // a damaged register is what a restore is for
        console::line(QStringLiteral("Current register not read: ") + e.message());
    }
    const QString keep = QFileInfo(m_ledger.path()).absolutePath() +
                         QStringLiteral("/m-before-restore-%1.db")
                             .arg(m_ledger.now().toString(QStringLiteral("yyyyMMddHHmmss")));
    QString question =
        QStringLiteral("备份文件：%1\n%2\n\n当前登记库：%3\n\n确定用该备份替换当前登记库吗？"
                       "当前登记库将保留为 %4")
            .arg(backup, figuresText(restored), figuresText(current), keep);
    if (!restored.leftOut.isEmpty())
        question += QStringLiteral("\n\n备份中以下内容不属于发票登记库，不会恢复：\n") +
                    restored.leftOut.join(QStringLiteral("\n"));
    if (!m_seams.notice(title, question, platform::NoticeButtons::Doubt))
        return;
    startCopy(register_actions::restore(m_ledger, backup, keep));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    const bool ok = m_seams.notice(QStringLiteral("提醒"), QStringLiteral("确认退出程序！"),
                                   platform::NoticeButtons::OkCancel);
    if (!ok) {
        event->ignore();
        return;
    }
    event->accept();
    emit quitConfirmed();
}

void MainWindow::returnFocusFrom(QWidget* window, Opener opener)
{
    m_opened.emplace_back(window, opener);
    window->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Hide)
        return QMainWindow::eventFilter(watched, event);
    const auto closed = std::find_if(m_opened.begin(), m_opened.end(),
                                     [watched](const auto& w) { return w.first == watched; });
    if (closed != m_opened.end()) {
        const Opener opener = closed->second;
        // Once the event loop runs again: a window that gives way to
        // another (the scan window to the form) is no window closed.
        QTimer::singleShot(0, this, [this, opener] {
            const bool stillOpen = std::any_of(m_opened.begin(), m_opened.end(),
                                               [](const auto& w) { return w.first->isVisible(); });
            if (stillOpen || !isVisible() || QApplication::activeModalWidget())
                return;
            activateWindow();
            raise();
            // As a keyboard focus, which the style draws with its frame.
            setAttribute(Qt::WA_KeyboardFocusChange);
            pushButton[static_cast<size_t>(opener)]->setFocus(Qt::TabFocusReason);
        });
    }
    return QMainWindow::eventFilter(watched, event);
}
