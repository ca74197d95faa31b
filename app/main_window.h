#pragma once

#include <QMainWindow>

#include <array>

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
    MainWindow(const QString& corpname, const QString& taxsite, QWidget* parent = nullptr);

    // Top-left corner for a desktop of the given size.
    static QPoint startPosition(const QSize& desktop);

    QLabel* label_icon = nullptr;
    QLabel* labelCorp = nullptr;
    std::array<QPushButton*, 5> pushButton{};
    QMenu* entryMenu = nullptr;
    QGroupBox* newsBox = nullptr;

public slots:
    void openTaxSite();
    void bakupdata();

signals:
    void scanRequested();
    void manualEntryRequested();
    void historyRequested();
    void aboutRequested();
    // The user confirmed closing: the program ends.
    void quitConfirmed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void init_ui(const QString& corpname);

    QString m_taxsite;
};
