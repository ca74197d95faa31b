#pragma once

#include <QMainWindow>

class FpInfoWindow;
class MyLineEdit;
class QLabel;

// Waits for a handheld scanner to type an invoice's QR payload and Enter into
// a field nobody sees. It closes whenever that field loses the focus.
class SmWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit SmWindow(FpInfoWindow* form);
    // The form whose mode opening sets; it is built after this window.
    void setInvoiceForm(FpInfoWindow* form) { m_form = form; }

    QLabel* smlabel1 = nullptr;
    QLabel* smlabel2 = nullptr;
    MyLineEdit* lineEdit_sm = nullptr;

public slots:
    // From the main window: wait for a scan, with the form in scan mode.
    void openScan();
    // Shown again, with the focus back in the scanner field.
    void showWaiting();

signals:
    // Enter in the scanner field.
    void payloadEntered();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void init_ui();

    FpInfoWindow* m_form;
};
