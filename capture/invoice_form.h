#pragma once

#include "capture/capture_decision.h"
#include "ledger/ledger.h"
#include "platform/ui_seams.h"

#include <QDialog>
#include <QPalette>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

// The invoice form: shows one invoice, lets the user complete the claim
// fields and records the claim. One instance serves manual entry and scans.
// Its widgets are its own; the capture workflow and the tests reach the
// fields through the operations below, by the field's index.
class FpInfoWindow final : public QDialog
{
    Q_OBJECT

public:
    enum Mode
    {
        ScanMode = 0,
        ManualMode = 1
    };
    enum Field
    {
        FieldType = 0,
        FieldCode = 1,
        FieldNumber = 2,
        FieldAmount = 3,
        FieldIssueDate = 4,
        FieldCheckCode = 5,
        FieldTaxRate = 6,
        FieldTax = 7,
        FieldTotal = 8,
        FieldClaimant = 9,
        FieldClaimDate = 10,
        FieldChecker = 11,
        FieldRemark = 12,
    };
    static constexpr int kFieldCount = 13;

    // `types` are the invoice types accepted: they decide whether an empty
    // code may stand with a 20-character number, and what reads as a scan.
    FpInfoWindow(Ledger ledger, UiSeams seams, InvoiceTypes types = InvoiceTypes(),
                 QWidget* owner = nullptr);

    // The mode decides whether a new invoice is checked online and whether
    // leaving the form brings the scan window back.
    int mode() const { return type; }
    void setMode(int mode) { type = mode; }

    // Fields 0 to 5 from a scanned invoice, disabled.
    void setInvoice(const QrPayload& invoice);
    // A new invoice: its fields, the claim fields open and today as claim date; shown.
    void showReadyToClaim(const QrPayload& invoice);
    // An invoice claimed earlier: its fields and the earlier claim, all closed; shown.
    void showClaimed(const QrPayload& invoice, const CaptureDecision::EarlierClaim& claim);

    // Field access by index, for the capture workflow.
    QString fieldText(int index) const;
    void setFieldText(int index, const QString& text);
    bool isFieldEnabled(int index) const;
    void setFieldEnabled(int index, bool enabled);
    void setField(int index, const QString& text, bool enabled);
    bool isClaimEnabled() const;
    void setClaimEnabled(bool enabled);
    QString statusText() const;
    void setStatusText(const QString& text);

    // The window's close button and Escape: leave the form as exit does.
    void reject() override;

    // The colours of the form's disabled fields: text that stays legible
    // (a contrast of at least 4.5:1 against the field).
    static QPalette legiblePalette(const QPalette& base);

public slots:
    void prepareManualEntry();
    void enterScanMode() { setMode(ScanMode); }
    void saveFP();
    void exitForm();

signals:
    // The form was left in scan mode: the scan window should wait again.
    void backToScan();

protected:
    // Enter in a field moves to the next field, never saves; Enter on a
    // button presses it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void init_ui();
    void setKeyOrder();
    bool claimFieldHoldsPayload() const;
    bool codeAndNumberComplete(const QString& code, const QString& number) const;
    // Shows the form with the focus in `widget` (kept for when the window
    // system activates the form).
    void showWithFocus(QWidget* widget);
    void leave();
    void notice(const QString& text) const;

    int type = ScanMode; // the mode, 0 when built

    std::array<QLabel*, kFieldCount> infoLabel{};
    std::array<QLineEdit*, kFieldCount> infoLineEdit{};
    QLabel* FpStateLabel = nullptr;
    QPushButton* btnClaim = nullptr;
    QPushButton* btnExit = nullptr;

    Ledger m_ledger;
    UiSeams m_seams;
    InvoiceTypes m_types;
};
