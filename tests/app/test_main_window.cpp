#include "app/main_window.h"
#include "app/toolkit_translation.h"
#include "ledger/compact_date.h"
#include "ledger/ledger.h"
#include "support/service_reply.h"
#include "support/test_support.h"
#include "support/widgets.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using testing_support::child;

namespace {

// The news labels in the order they were made.
QList<QLabel*> newsLabels(const MainWindow& window)
{
    QList<QLabel*> labels;
    for (int i = 0;; ++i) {
        auto* l = window.findChild<QLabel*>(QStringLiteral("newsLabel_%1").arg(i));
        if (!l)
            return labels;
        labels << l;
    }
}

// The bytes of a ledger that opens and reads its schema but holds a damaged
// data page: the header of its last page overwritten.
QByteArray ledgerWithDamagedPage()
{
    testing_support::TempFolder folder;
    const Ledger ledger(folder.file(QStringLiteral("DB/m.db")));
    ledger.create();
    for (int i = 0; i < 200; ++i)
        ledger.insertClaim({"033001", QString::number(10000000 + i), "100.00", "20210316",
                            "12345678901234567890", QStringLiteral("张三"), "20210320",
                            QStringLiteral("李四"), QString(40, QLatin1Char('r')), QString()});
    QByteArray bytes = testing_support::readFile(ledger.path());
    const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
    if (pageSize < 512 || bytes.size() < 4 * pageSize)
        qFatal("unexpected ledger layout");
    bytes.replace(bytes.size() - pageSize, 16, QByteArray(16, '\xff'));
    return bytes;
}

} // namespace

// Receives the addresses the window asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void layout();
    void startPosition_data();
    void startPosition();
    void menuItemsInOrder();
    void taxSiteOpensSetting();
    void backupCopiesBytes();
    void backupCancelWritesNothing();
    void backupFailureKeepsOlderFile();
    void backupRefusesLedgerAsTarget_data();
    void backupRefusesLedgerAsTarget();
    void backupRefusesUnsoundLedger_data();
    void backupRefusesUnsoundLedger();
    void backupOnFullDiskNamesCause();
    void restoreShowsFiguresAndKeepsTheOld_data();
    void restoreShowsFiguresAndKeepsTheOld();
    void restoreRefusesWhatIsNoRegister_data();
    void restoreRefusesWhatIsNoRegister();
    void closeCancelKeepsRunning();
    void closeOkQuits();
    void news_data();
    void news();
    void newsLinkOpensInBrowser();
    void toolkitSpeaksChinese();
    void focusReturnsToTheOpeningButton();

private:
    Ledger ledger() const { return Ledger(m_folder->file(QStringLiteral("DB/m.db"))); }
    MainWindow* window(const MainWindow::NewsSource& news)
    {
        m_news = std::make_unique<MainWindow>(MainWindow::Setup{}, news, ledger(), m_ui->seams());
        return m_news.get();
    }
    // 数据备份, waited for: it writes beside the UI thread.
    void backUp()
    {
        m_window->bakupdata();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->backingUp(), 20000);
    }
    QPushButton* button(int i) const
    {
        return child<QPushButton>(m_window.get(), QStringLiteral("pushButton_%1").arg(i));
    }

    std::unique_ptr<testing_support::TempFolder> m_folder;
    std::unique_ptr<testing_support::ScriptedUi> m_ui;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<MainWindow> m_news;
};

void TestMainWindow::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    m_ui = std::make_unique<testing_support::ScriptedUi>();
    ledger().create();
    m_window = std::make_unique<MainWindow>(
        MainWindow::Setup{QStringLiteral("杭州测试科技有限公司"), "https://verify.example/",
                          "https://maker.example/", m_folder->file("config/Version.ini")},
        MainWindow::NewsSource(), ledger(), m_ui->seams());
}

void TestMainWindow::cleanup()
{
    m_news.reset();
    m_window.reset();
    m_ui.reset();
    m_folder.reset();
}

void TestMainWindow::layout()
{
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Kovira电子发票核销系统"));
    QCOMPARE(m_window->size(), QSize(500, 300));
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QCOMPARE(child<QLabel>(m_window.get(), "label_icon")->objectName(),
             QStringLiteral("label_icon"));
    QCOMPARE(child<QLabel>(m_window.get(), "label_icon")->geometry(), QRect(0, 0, 500, 50));
    QVERIFY(child<QLabel>(m_window.get(), "label_icon")->hasScaledContents());
    QCOMPARE(child<QLabel>(m_window.get(), "labelCorp")->text(),
             QStringLiteral("公司名称:杭州测试科技有限公司"));
    QCOMPARE(child<QLabel>(m_window.get(), "labelCorp")->geometry(), QRect(20, 260, 260, 20));
    QVERIFY(!child<QLabel>(m_window.get(), "labelCorp")
                 ->wordWrap()); // a long name is clipped, not wrapped

    const QStringList captions = {" 发票录入", "发票查询 ", "税局平台 ", "数据备份", "关于我们 "};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(button(i)->text(), captions[i]);
        QCOMPARE(button(i)->geometry(), QRect(20, 65 + 30 * i, 80, 20));
    }
    QCOMPARE(child<QGroupBox>(m_window.get(), "newsBox")->title(), QStringLiteral("资讯"));
    QCOMPARE(child<QGroupBox>(m_window.get(), "newsBox")->geometry(), QRect(120, 60, 360, 180));
}

void TestMainWindow::startPosition_data()
{
    QTest::addColumn<QSize>("desktop");
    QTest::addColumn<QPoint>("corner");
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QPoint(660, 340);
    QTest::newRow("1366x768") << QSize(1366, 768) << QPoint(383, 184);
    QTest::newRow("odd sizes truncate") << QSize(1365, 767) << QPoint(382, 183);
    QTest::newRow("tiny desktop") << QSize(501, 301) << QPoint(-49, -49);
}

void TestMainWindow::startPosition()
{
    QFETCH(QSize, desktop);
    QFETCH(QPoint, corner);
    QCOMPARE(MainWindow::startPosition(desktop), corner);
}

void TestMainWindow::menuItemsInOrder()
{
    QCOMPARE(button(0)->menu(), child<QMenu>(m_window.get(), "entryMenu"));
    const auto actions = child<QMenu>(m_window.get(), "entryMenu")->actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions[0]->text(), QStringLiteral("扫描发票"));
    QCOMPARE(actions[1]->text(), QStringLiteral("手动录入"));
    QCOMPARE(actions[2]->text(), QStringLiteral("批量报销"));
    QCOMPARE(actions[3]->text(), QStringLiteral("收取邮件发票"));

    QSignalSpy scan(m_window.get(), &MainWindow::scanRequested);
    QSignalSpy manual(m_window.get(), &MainWindow::manualEntryRequested);
    QSignalSpy history(m_window.get(), &MainWindow::historyRequested);
    QSignalSpy batch(m_window.get(), &MainWindow::batchRequested);
    QSignalSpy mail(m_window.get(), &MainWindow::mailRequested);
    actions[0]->trigger();
    actions[1]->trigger();
    actions[2]->trigger();
    actions[3]->trigger();
    QCOMPARE(mail.count(), 1);
    QTest::mouseClick(button(1), Qt::LeftButton);
    QCOMPARE(scan.count(), 1);
    QCOMPARE(manual.count(), 1);
    QCOMPARE(batch.count(), 1);
    QCOMPARE(history.count(), 1);
}

void TestMainWindow::taxSiteOpensSetting()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QTest::mouseClick(button(2), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://verify.example/"))});
}

void TestMainWindow::backupCopiesBytes()
{
    auto& notices = m_ui->notices;
    auto& dialog = m_ui->dialogs;
    const QString target = m_folder->file(QStringLiteral("copy.bak"));
    testing_support::writeFile(target, "an older backup");
    ledger().insertClaim({"1", "2", "3", "20210316", "5", "6", "20210320", "8", "9", QString()});
    dialog.answer = target;
    // 数据备份, the first action of the button's menu.
    QCOMPARE(button(3)->menu(), child<QMenu>(m_window.get(), "backupMenu"));
    const auto actions = child<QMenu>(m_window.get(), "backupMenu")->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0]->text(), QStringLiteral("数据备份"));
    QCOMPARE(actions[1]->text(), QStringLiteral("数据恢复"));
    actions[0]->trigger();
    QTRY_VERIFY(!m_window->backingUp());

    QCOMPARE(dialog.requests.size(), size_t(1));
    QCOMPARE(dialog.requests[0].caption, QStringLiteral("数据备份"));
    QCOMPARE(dialog.requests[0].filter, QStringLiteral("Bak Files (*.bak)"));
    QCOMPARE(
        dialog.requests[0].initialPath,
        QDir::toNativeSeparators(QDir::currentPath() + "/" + testing_support::fixedCompactToday()));
    // A register holding the same claims, with the register's permission bits.
    const Ledger::SearchCriteria all{{}, {}, {}, {}, "0", "9", "0", "9"};
    QCOMPARE(Ledger(target).search(all).size(), ledger().search(all).size());
    QCOMPARE(Ledger(target).findClaimDate("1", "2").size(), size_t(1));
    QCOMPARE(QFile::permissions(target), QFile::permissions(ledger().path()));
    QCOMPARE(QDir(m_folder->path()).entryList({"*.part*"}), QStringList()); // nothing left beside
    QCOMPARE(notices.notices.size(), size_t(1));
    QCOMPARE(notices.lastTitle(), QStringLiteral("操作结果："));
    QCOMPARE(notices.lastText(), QStringLiteral("数据已备份至") + target);
    QVERIFY(notices.notices[0].topMost);
}

void TestMainWindow::backupCancelWritesNothing()
{
    auto& notices = m_ui->notices;
    auto& dialog = m_ui->dialogs; // answers cancel
    const auto before = QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    backUp();
    QCOMPARE(dialog.requests.size(), size_t(1));
    QVERIFY(notices.notices.empty());
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestMainWindow::backupFailureKeepsOlderFile()
{
    auto& notices = m_ui->notices;
    auto& dialog = m_ui->dialogs;
    const QString target = m_folder->file(QStringLiteral("copy.bak"));
    testing_support::writeFile(target, "an older backup");
    QVERIFY(QFile::remove(ledger().path()));
    dialog.answer = target;
    backUp();
    QCOMPARE(notices.lastTitle(), QStringLiteral("操作结果："));
    QVERIFY(notices.lastText().startsWith(QStringLiteral("数据备份失败：")));
    QCOMPARE(testing_support::readFile(target), QByteArray("an older backup"));

    // A target in a folder that does not exist.
    ledger().create();
    dialog.answer = m_folder->file(QStringLiteral("missing/copy.bak"));
    backUp();
    QVERIFY(notices.lastText().startsWith(QStringLiteral("数据备份失败：")));
    QVERIFY(!QFileInfo::exists(*dialog.answer));
}

void TestMainWindow::backupRefusesLedgerAsTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("the ledger") << "DB/m.db";
    QTest::newRow("a link to it") << "link.bak";
    QTest::newRow("its journal") << "DB/m.db-journal";
}

void TestMainWindow::backupRefusesLedgerAsTarget()
{
    QFETCH(QString, target);
    QVERIFY(QFile::link(ledger().path(), m_folder->file(QStringLiteral("link.bak"))));
    ledger().insertClaim({"1", "2", "3", "20210316", "5", "6", "20210320", "8", "9", QString()});
    const QByteArray before = testing_support::readFile(ledger().path());
    m_ui->dialogs.answer = m_folder->file(target);
    backUp();
    QCOMPARE(m_ui->notices.lastText(),
             QStringLiteral("数据备份失败：不能覆盖发票登记库文件：") + m_folder->file(target));
    QCOMPARE(testing_support::readFile(ledger().path()), before);
    QCOMPARE(ledger().findClaimDate("1", "2").size(), size_t(1));
}

void TestMainWindow::backupRefusesUnsoundLedger_data()
{
    QTest::addColumn<QByteArray>("ledgerBytes");
    QTest::addColumn<QString>("cause");
    QTest::newRow("corrupt") << QByteArray(4096, 'x') << "file is not a database";
    QTest::newRow("zero bytes") << QByteArray() << "no such table: FpMain";
    QTest::newRow("damaged data page") << ledgerWithDamagedPage() << "database";
}

void TestMainWindow::backupRefusesUnsoundLedger()
{
    QFETCH(QByteArray, ledgerBytes);
    QFETCH(QString, cause);
    const QString target = m_folder->file(QStringLiteral("good.bak"));
    m_ui->dialogs.answer = target;
    backUp(); // a good backup first
    const QByteArray good = testing_support::readFile(target);
    QVERIFY(!good.isEmpty());

    QVERIFY(QFile::remove(ledger().path()));
    testing_support::writeFile(ledger().path(), ledgerBytes);
    backUp();
    QVERIFY2(m_ui->notices.lastText().startsWith(QStringLiteral("数据备份失败：")) &&
                 m_ui->notices.lastText().contains(cause),
             qPrintable(m_ui->notices.lastText()));
    QCOMPARE(testing_support::readFile(target), good);
}

void TestMainWindow::backupOnFullDiskNamesCause()
{
    testing_support::SmallDisk disk;
    if (!disk.mounted())
        QSKIP("mounting a small filesystem needs root");
    // Enough claims to make the ledger larger than what is left on the disk.
    for (int i = 0; i < 400; ++i)
        ledger().insertClaim({QString::number(i), "2", QString(100, 'x'), "20210316", "5", "6",
                              "20210320", "8", QString(200, 'r'), QString()});
    const QString target = disk.file(QStringLiteral("copy.bak"));
    testing_support::writeFile(target, "an older backup");
    disk.fill();
    m_ui->dialogs.answer = target;
    backUp();
    QVERIFY2(m_ui->notices.lastText().contains(QStringLiteral("disk is full")),
             qPrintable(m_ui->notices.lastText()));
    QCOMPARE(testing_support::readFile(target), QByteArray("an older backup"));
}

void TestMainWindow::restoreShowsFiguresAndKeepsTheOld_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

// 数据恢复: the backup's figures beside the register's; confirmed, the
// register holds the backup's claims and its old content is kept beside it.
void TestMainWindow::restoreShowsFiguresAndKeepsTheOld()
{
    QFETCH(bool, confirmed);
    ledger().insertClaim({"1", "1", "3", "20210316", "5", "6", "20210320", "8", "9", QString()});
    const QString backup = m_folder->file(QStringLiteral("old.bak"));
    m_ui->dialogs.answer = backup;
    backUp();
    ledger().insertClaim({"2", "2", "3", "20210316", "5", "6", "20210421", "8", "9", QString()});

    m_ui->openDialogs.answer = QStringList{backup};
    m_ui->notices.notices.clear();
    m_ui->notices.answers = {confirmed};
    m_window->restoredata();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->backingUp(), 20000);
    const QString question = QString::fromStdString(m_ui->notices.notices.at(0).text);
    QVERIFY2(question.contains(
                 QStringLiteral("备份文件：") + backup +
                 QStringLiteral("\n报销记录 1 条，最近报销日期 2021-03-20，保存原件 0 个")),
             qPrintable(question));
    QVERIFY(question.contains(
        QStringLiteral("当前登记库：报销记录 2 条，最近报销日期 2021-04-21，保存原件 0 个")));
    QCOMPARE(m_ui->notices.notices.at(0).buttons, platform::NoticeButtons::Doubt);
    const QStringList kept =
        QDir(QFileInfo(ledger().path()).path()).entryList({"m-before-restore-*.db"});
    if (!confirmed) {
        QCOMPARE(ledger().findClaimDate("2", "2").size(), size_t(1));
        QVERIFY(kept.isEmpty());
        return;
    }
    QVERIFY2(m_ui->notices.lastText().startsWith(QStringLiteral("数据已从 ")),
             qPrintable(m_ui->notices.lastText()));
    QCOMPARE(ledger().findClaimDate("1", "1").size(), size_t(1));
    QVERIFY(ledger().findClaimDate("2", "2").empty());
    QCOMPARE(kept.size(), 1);
    const Ledger old(QFileInfo(ledger().path()).path() + "/" + kept.first());
    QCOMPARE(old.findClaimDate("2", "2").size(), size_t(1));
}

void TestMainWindow::restoreRefusesWhatIsNoRegister_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("cause");
    QTest::newRow("not a database") << QByteArray(4096, 'x') << "file is not a database";
    QTest::newRow("damaged") << ledgerWithDamagedPage() << "database";
    QTest::newRow("missing") << QByteArray() << "文件不存在";
}

void TestMainWindow::restoreRefusesWhatIsNoRegister()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, cause);
    ledger().insertClaim({"1", "1", "3", "20210316", "5", "6", "20210320", "8", "9", QString()});
    const QString file = m_folder->file(QStringLiteral("bad.bak"));
    if (!bytes.isEmpty())
        testing_support::writeFile(file, bytes);
    m_ui->openDialogs.answer = QStringList{file};
    m_window->restoredata();
    QCOMPARE(m_ui->notices.notices.size(), size_t(1)); // no question: refused at once
    QVERIFY2(m_ui->notices.lastText().startsWith(QStringLiteral("不能用此文件恢复：")) &&
                 m_ui->notices.lastText().contains(cause),
             qPrintable(m_ui->notices.lastText()));
    QCOMPARE(ledger().findClaimDate("1", "1").size(), size_t(1));
}

void TestMainWindow::closeCancelKeepsRunning()
{
    auto& notices = m_ui->notices;
    notices.answers = {false};
    QSignalSpy quit(m_window.get(), &MainWindow::quitConfirmed);
    m_window->show();
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QCOMPARE(quit.count(), 0);
    QCOMPARE(notices.notices.size(), size_t(1));
    QCOMPARE(notices.lastTitle(), QStringLiteral("提醒"));
    QCOMPARE(notices.lastText(), QStringLiteral("确认退出程序！"));
    QVERIFY(notices.notices[0].buttons == platform::NoticeButtons::OkCancel);
    QVERIFY(notices.notices[0].topMost);
}

void TestMainWindow::closeOkQuits()
{
    QSignalSpy quit(m_window.get(), &MainWindow::quitConfirmed);
    m_window->show();
    QVERIFY(m_window->close());
    QCOMPARE(quit.count(), 1);
}

void TestMainWindow::news_data()
{
    QTest::addColumn<int>("status"); // ServiceClient::Status
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("labels");

    const int ok = int(ServiceClient::Status::Ok);
    const QString unavailable = QStringLiteral("资讯暂不可用");
    QTest::newRow("empty array") << ok << QByteArray("[]") << QStringList();
    QTest::newRow("seven items, first five")
        << ok
        << QByteArray(R"([["a","https://x/1"],["b","https://x/2"],["c","https://x/3"],)"
                      R"(["d","https://x/4"],["e","https://x/5"],["f","https://x/6"],)"
                      R"(["g","https://x/7"]])")
        << QStringList{"<a href='https://x/1'>a</a>", "<a href='https://x/2'>b</a>",
                       "<a href='https://x/3'>c</a>", "<a href='https://x/4'>d</a>",
                       "<a href='https://x/5'>e</a>"};
    const QString forty = QStringLiteral("一二三四五六七八九十").repeated(4);
    QTest::newRow("title cut to 30 characters")
        << ok << (R"([[")" + forty.toUtf8() + R"(","http://x/"]])")
        << QStringList{"<a href='http://x/'>" + forty.left(30) + "</a>"};
    QString astral;
    for (int i = 0; i < 31; ++i)
        astral += QStringLiteral("𠀋");
    QTest::newRow("characters outside the BMP counted once")
        << ok << (R"([[")" + astral.toUtf8() + R"(","http://x/"]])")
        << QStringList{"<a href='http://x/'>" + astral.left(60) + "</a>"};
    QTest::newRow("markup escaped, script link not a link")
        << ok
        << QByteArray(R"j([["<b>x</b>","javascript:alert(1)"],["it's","https://x/?a=1&b='2'"]])j")
        << QStringList{"&lt;b&gt;x&lt;/b&gt;",
                       "<a href='https://x/?a=1&amp;b=&#39;2&#39;'>it&#39;s</a>"};
    QTest::newRow("ordinary links with a blank or a bar stay links")
        << ok << QByteArray(R"([["a","https://news.example/a b"],["b","http://x/?q=a|b"]])")
        << QStringList{"<a href='https://news.example/a b'>a</a>",
                       "<a href='http://x/?q=a|b'>b</a>"};
    QTest::newRow("other schemes are text")
        << ok << QByteArray(R"([["f","file:///etc/passwd"],["n","no scheme"]])")
        << QStringList{"f", "n"};
    QTest::newRow("not an array") << ok << QByteArray(R"({"news":[]})") << QStringList{unavailable};
    QTest::newRow("item not a pair")
        << ok << QByteArray(R"([["only a title"]])") << QStringList{unavailable};
    QTest::newRow("host unreachable")
        << int(ServiceClient::Status::Unreachable) << QByteArray() << QStringList{unavailable};
}

void TestMainWindow::news()
{
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, labels);
    const auto r = testing_support::reply(static_cast<ServiceClient::Status>(status), reply);
    const MainWindow& window = *this->window([&] { return r; });
    QStringList shown;
    const QList<QLabel*> labelsShown = newsLabels(window);
    for (int i = 0; i < labelsShown.size(); ++i) {
        QLabel* l = labelsShown[i];
        QCOMPARE(l->parentWidget(), child<QGroupBox>(&window, "newsBox"));
        QCOMPARE(l->geometry(), QRect(10, 20 + 30 * i, 340, 30));
        QCOMPARE(l->textFormat(), Qt::RichText);
        shown << l->text();
    }
    QCOMPARE(shown, labels);
}

void TestMainWindow::newsLinkOpensInBrowser()
{
    const auto r =
        testing_support::reply(ServiceClient::Status::Ok, R"([["t","https://news.example/1"]])");
    const MainWindow& window = *this->window([&] { return r; });
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    emit newsLabels(window).at(0)->linkActivated(QStringLiteral("https://news.example/1"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://news.example/1"))});
}

void TestMainWindow::toolkitSpeaksChinese()
{
    QVERIFY(toolkit_translation::install(*QCoreApplication::instance()));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
}

// A window the main window opened, closed: the focus is back on the
// button that opens it, drawn as a keyboard focus, once every such window
// is closed.
void TestMainWindow::focusReturnsToTheOpeningButton()
{
    QWidget scan;
    QWidget form;
    QWidget history;
    m_window->returnFocusFrom(&scan, MainWindow::Opener::Entry);
    m_window->returnFocusFrom(&form, MainWindow::Opener::Entry);
    m_window->returnFocusFrom(&history, MainWindow::Opener::History);
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto* entry = child<QPushButton>(m_window.get(), "pushButton_0");
    auto* query = child<QPushButton>(m_window.get(), "pushButton_1");

    history.show();
    QApplication::setActiveWindow(&history);
    history.hide();
    QTRY_COMPARE(QApplication::focusWidget(), query);
    QVERIFY(m_window->testAttribute(Qt::WA_KeyboardFocusChange)); // the frame is drawn

    // The scan window gives way to the form: only once both are gone.
    scan.show();
    QApplication::setActiveWindow(&scan);
    form.show();
    scan.hide();
    QTest::qWait(20);
    QVERIFY(QApplication::focusWidget() != entry);
    form.hide();
    QTRY_COMPARE(QApplication::focusWidget(), entry);
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
