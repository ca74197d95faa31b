#pragma once

#include "booking/cost_lists.h"
#include "capture/capture_decision.h"
#include "capture/name_completer.h"
#include "ledger/ledger.h"
#include "platform/ui_seams.h"

#include <QDialog>
#include <QPalette>

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The invoice form: shows one invoice and lets the user complete the claim
// fields. One instance serves manual entry and scans. It renders and reports:
// the capture workflow, which owns the invoice being captured, works through
// the intent operations below and stores the claim when 报销录入 reports the
// form's texts (claimRequested). Tests find the widgets by their object names.
class FpInfoWindow final : public QDialog
{
    Q_OBJECT

public:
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

    // The seams' clock gives the claim date; `costs` the departments and
    // categories offered (their fields are shown only where a list has names);
    // `types` the invoice types a manual entry chooses from.
    explicit FpInfoWindow(UiSeams seams, QWidget* owner = nullptr, CostLists costs = CostLists(),
                          InvoiceTypes types = InvoiceTypes());

    // Fields 0 to 9 closed while a payload is decided, so nothing is typed
    // into them meanwhile.
    void closeInvoiceFields();
    // Fields 0 to 5 from a scanned invoice, disabled.
    void setInvoice(const QrPayload& invoice);
    // A new invoice: its fields, the claim fields open and today as claim
    // date; shown. `offered` names are filled in, selected so that typing
    // replaces them, with their department and category; a travel ticket
    // is booked to the travel category where the lists name one.
    void showReadyToClaim(const QrPayload& invoice,
                          const std::optional<Ledger::ClaimFields>& offered = std::nullopt);
    // What the invoice shown paid, as its file gives it: 价税合计 and 税额
    // shown and closed where given; what is not given stays open to type.
    void showPaid(const QString& totalWithTax, const QString& tax = QString());
    // An invoice claimed earlier: its fields and the earlier claim, all closed; shown.
    void showClaimed(const QrPayload& invoice, const CaptureDecision::EarlierClaim& claim);
    // A new invoice while the check service is asked: its fields, the claim
    // closed, "正在联网核验…"; shown with the focus on 退出. Until one of the
    // operations above (or leaving the form) ends it, Escape abandons and
    // what a scanner types is reported as textDuringCheck, never pressing a
    // button.
    void showChecking(const QrPayload& invoice);
    // A claim was stored: the invoice's and the claim's fields are emptied,
    // the claim date stays.
    void clearAfterSave();
    // The focus in `field`, its text selected: a field to mend.
    void focusField(Field field);
    // The focus on 费用类别: a category to choose.
    void focusCategory();
    // The form's texts as a claim, unchanged.
    Ledger::Claim claimTexts() const;

    static const QString kCheckingStatus;
    // The line above the buttons: a word on the invoice shown (in dark red),
    // or what was just claimed (showSaved, in the window's own colour).
    void showStatus(const QString& text);
    void showSaved(const QString& text);
    // The names 报销人 and 核验人 complete from; `nameUsed` adds one just stored.
    void offerNames(const QStringList& names);
    void nameUsed(const QString& name);

    // The window's close button and Escape: leave the form as exit does.
    void reject() override;

    // The colours of the form's disabled fields: text that stays legible
    // (a contrast of at least 4.5:1 against the field).
    static QPalette legiblePalette(const QPalette& base);

    // The last claim's names and booking, offered in a manual entry (typing
    // replaces them).
    void offerLastNames(const Ledger::ClaimFields& offered);

public slots:
    // An empty form to type an invoice into: 发票类型 a choice of the enabled
    // types, following what the code says as it is typed.
    void prepareManualEntry();
    void saveFP();
    void exitForm();

signals:
    // 报销录入 was pressed: the claim the form's texts make.
    void claimRequested(const Ledger::Claim& claim);
    // The form was left: 退出, Escape or the window's close button.
    void left();
    // Text and Enter typed (a scan) while the check service is asked.
    void textDuringCheck(const QString& text);

protected:
    // Enter in a field moves to the next field, never saves; Enter on a
    // button presses it.
    void keyPressEvent(QKeyEvent* event) override;
    // A hidden form checks nothing any more.
    void hideEvent(QHideEvent* event) override;

private:
    // Enables 部门 and 费用类别, emptied where they showed a stored claim's.
    void forgetStoredBooking();
    void init_ui();
    void setKeyOrder();
    QString fieldText(int index) const;
    void setField(int index, const QString& text, bool enabled);
    QString today() const;
    // Shows the form with the focus in `widget` (kept for when the window
    // system activates the form).
    void showWithFocus(QWidget* widget);
    void leave();
    // 发票类型 as a line (a read invoice) or as a choice (manual entry).
    void showTypeChoice(bool choice);
    void followCode(const QString& code);

    bool m_checking = false; // showChecking's keys: a scan is kept apart
    QString m_typedDuringCheck;

    std::array<QLabel*, kFieldCount> infoLabel{};
    std::array<QLineEdit*, kFieldCount> infoLineEdit{};
    QLabel* FpStateLabel = nullptr;
    QPushButton* btnClaim = nullptr;
    QPushButton* btnExit = nullptr;
    NameCompleter* m_names = nullptr;
    QComboBox* comboType = nullptr;
    QComboBox* comboDepartment = nullptr;
    QComboBox* comboCategory = nullptr;

    UiSeams m_seams;
    CostLists m_costs;
    InvoiceTypes m_types;
};
