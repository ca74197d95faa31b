#pragma once

#include "ledger/ledger.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

// The invoice form: shows one invoice, lets the user complete the claim
// fields and records the claim. One instance serves manual entry and scans.
class FpInfoWindow : public QDialog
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

    explicit FpInfoWindow(QWidget* owner = nullptr);

    int type = ScanMode; // the mode, shared with the scan window

    std::array<QLabel*, kFieldCount> infoLabel{};
    std::array<QLineEdit*, kFieldCount> infoLineEdit{};
    QLabel* FpStateLabel = nullptr;
    QPushButton* btnClaim = nullptr;
    QPushButton* btnExit = nullptr;

    // Sets the field's text and enabled state, as the capture workflow does.
    void setField(int index, const QString& text, bool enabled);
    void setFieldEnabled(int index, bool enabled);
    QString fieldText(int index) const;

    // The window's close button and Escape: leave the form as exit does.
    void reject() override;

public slots:
    void prepareManualEntry();
    void saveFP();
    void exitForm();

signals:
    // The form was left in scan mode: the scan window should wait again.
    void backToScan();

private:
    void init_ui();
    void leave();

    Ledger m_ledger;
};
