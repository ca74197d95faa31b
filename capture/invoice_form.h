#pragma once

#include "capture/capture_decision.h"
#include "capture/claim_save.h"
#include "ledger/ledger.h"
#include "platform/ui_seams.h"

#include <QDialog>
#include <QPalette>

#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// How the invoice form helps a clerk who claims many invoices.
struct FormHabits
{
    // A new invoice offers the claimant and checker of the last claim saved
    // while the program runs, selected so that typing replaces them.
    bool remember = true;
    // 添加成功！ after a save in scan mode; off, the scan window says it.
    bool confirmSaves = true;
};

// The invoice form: shows one invoice, lets the user complete the claim
// fields and records the claim. One instance serves manual entry and scans.
// Its widgets are its own: the capture workflow works through the intent
// operations below, and the save is decided by ClaimSave, which this form only
// renders. Tests find the widgets by their object names.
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

    using Habits = FormHabits;

    // `types` are the invoice types accepted: they decide whether an empty
    // code may stand with a 20-character number, and what reads as a scan.
    // The seams' clock gives the claim date.
    FpInfoWindow(Ledger ledger, UiSeams seams, InvoiceTypes types = InvoiceTypes(),
                 QWidget* owner = nullptr, Habits habits = Habits());

    // The mode decides whether a new invoice is checked online and whether
    // leaving the form brings the scan window back. The capture workflow
    // sets scan mode, manual entry sets manual mode.
    int mode() const { return type; }
    void setMode(int mode) { type = mode; }

    // Fields 0 to 9 closed while a payload is decided, so nothing is typed
    // into them meanwhile.
    void closeInvoiceFields();
    // Fields 0 to 5 from a scanned invoice, disabled.
    void setInvoice(const QrPayload& invoice);
    // A new invoice: its fields, the claim fields open and today as claim date; shown.
    void showReadyToClaim(const QrPayload& invoice);
    // An invoice claimed earlier: its fields and the earlier claim, all closed; shown.
    void showClaimed(const QrPayload& invoice, const CaptureDecision::EarlierClaim& claim);
    // A new invoice while the check service is asked: its fields, the claim
    // closed, "正在联网核验…"; shown with the focus on 退出. Until one of the
    // operations above (or leaving the form) ends it, Escape abandons and
    // what a scanner types is reported as textDuringCheck, never pressing a
    // button.
    void showChecking(const QrPayload& invoice);
    bool isChecking() const { return m_checking; }
    // The e-invoice file the shown invoice was read from, stored with its
    // claim; none for a scan or a manual entry. Leaving the form drops it.
    void setOriginal(std::optional<Ledger::OriginalFile> original);

    static const QString kCheckingStatus;
    // The line above the buttons: a word on the invoice shown.
    void showStatus(const QString& text);

    // The window's close button and Escape: leave the form as exit does.
    void reject() override;

    // The colours of the form's disabled fields: text that stays legible
    // (a contrast of at least 4.5:1 against the field).
    static QPalette legiblePalette(const QPalette& base);

public slots:
    void prepareManualEntry();
    void saveFP();
    void exitForm();

signals:
    // The form was left in scan mode: the scan window should wait again.
    void backToScan();
    // Text and Enter typed (a scan) while the check service is asked.
    void textDuringCheck(const QString& text);
    // A claim was stored in scan mode without the 添加成功！ notice.
    void savedQuietly(const QString& number, const QString& claimant, const QString& amount);

protected:
    // Enter in a field moves to the next field, never saves; Enter on a
    // button presses it.
    void keyPressEvent(QKeyEvent* event) override;
    // A hidden form checks nothing any more.
    void hideEvent(QHideEvent* event) override;

private:
    void init_ui();
    void setKeyOrder();
    QString fieldText(int index) const;
    void setField(int index, const QString& text, bool enabled);
    QString today() const;
    // Shows the form with the focus in `widget` (kept for when the window
    // system activates the form).
    void showWithFocus(QWidget* widget);
    void leave();
    void notice(const QString& text) const;
    // Asks about each doubt of a manual entry; false, with the focus on
    // its field, where the user chose not to save it.
    bool doubtsAnswered(const Ledger::Claim& claim);
    Ledger::Claim claimTexts() const;

    int type = ScanMode; // the mode, 0 when built
    bool m_checking = false;
    QString m_typedDuringCheck;
    std::optional<Ledger::OriginalFile> m_original;

    std::array<QLabel*, kFieldCount> infoLabel{};
    std::array<QLineEdit*, kFieldCount> infoLineEdit{};
    QLabel* FpStateLabel = nullptr;
    QPushButton* btnClaim = nullptr;
    QPushButton* btnExit = nullptr;

    UiSeams m_seams;
    ClaimSave m_save;
    Habits m_habits;
    QString m_lastClaimant, m_lastChecker; // of the last claim saved
    bool m_namesLooked = false;            // the register asked for them once
};
