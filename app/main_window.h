#pragma once

#include "ledger/ledger.h"
#include "platform/long_action.h"
#include "platform/ui_seams.h"
#include "service/service_client.h"

#include <QList>
#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ActionRunner;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;

// The hub: five buttons from which every function is reached, the company
// label and the news box. Its widgets are its own and carry their member
// names as object names (the buttons "pushButton_0" to "pushButton_4").
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    // Runs the news exchange with the service host.
    using NewsSource = std::function<ServiceClient::Reply()>;

    struct Setup
    {
        QString corpname;
        QString taxsite;     // the tax authority's verification site
        QString maker;       // the maker's site, in the About dialog
        QString versionFile; // the client version, in the About dialog
    };

    // `ledger` is what the backup copies.
    MainWindow(const Setup& setup, const NewsSource& news, Ledger ledger, UiSeams seams,
               QWidget* parent = nullptr);

    // Top-left corner for a desktop of the given size.
    static QPoint startPosition(const QSize& desktop);

    ~MainWindow() override;

    // Whether a backup or a restore is being written (beside the UI thread).
    bool backingUp() const;

    // The buttons that open other windows.
    enum class Opener
    {
        Entry = 0,   // 发票录入: the scan window, the invoice form, the batch
        History = 1, // 发票查询
    };
    // Once `window` and every other window watched so are hidden, the main
    // window takes the keyboard focus back on the button that opens it,
    // drawn as a focus, so Space and Enter go on from there.
    void returnFocusFrom(QWidget* window, Opener opener);

public slots:
    void openTaxSite();
    // 数据备份: asks for the target, then writes the backup beside the UI
    // thread; a long one shows its progress with 取消.
    void bakupdata();
    // 数据恢复 (the second action of 数据备份's menu): a backup chosen,
    // checked and shown with the current register's figures and what of it
    // is no part of a register; confirmed, its rows take the register's
    // place beside the UI thread, the current content kept in DB/ beside it.
    void restoredata();
    // A new About dialog on every press, several may be open at once.
    void aboutus();

signals:
    void scanRequested();
    void manualEntryRequested();
    void batchRequested();
    // 收取邮件发票: the mailbox's invoice files, into the batch window.
    void mailRequested();
    void historyRequested();
    // The user confirmed closing: the program ends.
    void quitConfirmed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init_ui(const NewsSource& news);
    void buildNews(const NewsSource& news);
    void addNewsLabel(const QString& richText);
    // Runs a backup or a restore beside the UI thread with 数据备份 disabled.
    void startCopy(LongAction copy);

    QLabel* label_icon = nullptr;
    QLabel* labelCorp = nullptr;
    std::array<QPushButton*, 5> pushButton{};
    QMenu* entryMenu = nullptr;
    QMenu* backupMenu = nullptr;
    QGroupBox* newsBox = nullptr;
    QList<QLabel*> newsLabels;
    std::vector<std::pair<QWidget*, Opener>> m_opened; // the windows the buttons open

    Setup m_setup;
    Ledger m_ledger;
    UiSeams m_seams;
    std::unique_ptr<ActionRunner> m_copies; // 数据备份, 数据恢复; going away, it waits for them
};
