#pragma once

#include <QMainWindow>

class MyLineEdit;
class QLabel;

// Waits for a handheld scanner to type an invoice's QR payload and Enter into
// a field nobody sees. It closes whenever that field loses the focus.
class SmWindow final : public QMainWindow
{
    Q_OBJECT

public:
    SmWindow();

    // The text the scanner typed; the field is emptied for the next scan.
    QString takePayload();

public slots:
    // From the main window: wait for a scan; the form enters scan mode.
    void openScan();
    // Shown again, with the focus back in the scanner field.
    void showWaiting();

signals:
    // Enter in the scanner field.
    void payloadEntered();
    // Opened from the main window: the invoice form goes to scan mode.
    void scanOpened();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void init_ui();

    QLabel* smlabel1 = nullptr;
    QLabel* smlabel2 = nullptr;
    MyLineEdit* lineEdit_sm = nullptr;
};
