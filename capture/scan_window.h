#pragma once

#include "platform/ui_seams.h"

#include <QMainWindow>
#include <QStringList>

class MyLineEdit;
class QLabel;

// Waits for a handheld scanner to type an invoice's QR payload and Enter into
// a field nobody sees. It closes whenever that field loses the focus. E-invoice
// E-invoice files (PDF, OFD, XML) dropped on it, or chosen with Ctrl+O, are
// read like scans.
class SmWindow final : public QMainWindow
{
    Q_OBJECT

public:
    static const QString kHint; // how to open files
    // `seams` give the open dialog of Ctrl+O.
    explicit SmWindow(UiSeams seams = UiSeams::system());
    // The input loses its focus while the window is taken apart: no longer heard.
    ~SmWindow() override;

public slots:
    // From the main window: wait for a scan; the form enters scan mode.
    void openScan();
    // Shown again, with the focus back in the scanner field.
    void showWaiting();
    // Ctrl+O: choose e-invoice files.
    void openFiles();
    // The line under the input: why the last text was not taken (in dark
    // red), or what was claimed (showSaved, in the window's own colour);
    // never a box to dismiss.
    void showStatus(const QString& text);
    void showSaved(const QString& text);

signals:
    // Enter in the scanner field: what the scanner typed. The field is
    // emptied for the next scan.
    void payloadEntered(const QString& payload);
    // Opened from the main window: the invoice form goes to scan mode.
    void scanOpened();
    // E-invoice files to read, in the order chosen.
    void filesChosen(const QStringList& paths);
    // Ctrl+M: the mailbox's invoice files are asked for (收取邮件发票).
    void mailRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void init_ui();
    void takePayload();
    // The input lost the focus: the window closes, unless the focus went to
    // a window already hidden again.
    void focusLost();

    QLabel* smlabel1 = nullptr;
    QLabel* smlabel2 = nullptr;
    QLabel* labelHint = nullptr;
    QLabel* labelStatus = nullptr;
    MyLineEdit* lineEdit_sm = nullptr;

    UiSeams m_seams;
    bool m_choosingFiles = false; // the open dialog (Ctrl+O) is up
};
