#pragma once

#include "service/service_client.h"

#include <QList>
#include <QMainWindow>

#include <array>
#include <functional>

class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;

// The hub: five buttons from which every function is reached, the company
// label and the news box.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Runs the news exchange with the service host.
    using NewsSource = std::function<ServiceClient::Reply()>;

    struct Links
    {
        QString taxsite; // the tax authority's verification site
        QString maker;   // the maker's site, in the About dialog
    };

    MainWindow(const QString& corpname, const Links& links, const NewsSource& news,
               QWidget* parent = nullptr);

    // Top-left corner for a desktop of the given size.
    static QPoint startPosition(const QSize& desktop);

    QLabel* label_icon = nullptr;
    QLabel* labelCorp = nullptr;
    std::array<QPushButton*, 5> pushButton{};
    QMenu* entryMenu = nullptr;
    QGroupBox* newsBox = nullptr;
    QList<QLabel*> newsLabels;

public slots:
    void openTaxSite();
    void bakupdata();
    // A new About dialog on every press, several may be open at once.
    void aboutus();

signals:
    void scanRequested();
    void manualEntryRequested();
    void historyRequested();
    // The user confirmed closing: the program ends.
    void quitConfirmed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void init_ui(const QString& corpname, const NewsSource& news);
    void addNewsLabel(const QString& richText);

    Links m_links;
};
