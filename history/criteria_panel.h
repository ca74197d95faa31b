#pragma once

#include "booking/cost_lists.h"
#include "ledger/ledger.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The history's criteria: code, number, claimant, checker, the two date
// ranges, amount, remark, type, claim number, the check-state boxes, the
// department and category where the settings list any, and the claim-date
// presets. Laid out where the window's top rows are; Enter in any of them,
// or a preset, asks for the search (searchAsked). Its widgets carry their
// member names as object names.
class CriteriaPanel final : public QWidget
{
    Q_OBJECT

public:
    // The claim-date presets.
    enum class Period
    {
        ThisMonth,
        LastMonth,
        ThisYear,
        All // both date ranges as wide as they go: every stored claim, even a mistyped date
    };

    // `today` dates the ranges and the presets.
    CriteriaPanel(std::function<QDate()> today, const CostLists& costs, QWidget* parent);

    // The criteria shown; nullopt, with `why` set, where the amount reads as none.
    std::optional<Ledger::SearchCriteria> criteria(QString* why) const;
    // The texts and boxes emptied; the date ranges up to today (from their
    // first day where `fromFirstDay`).
    void clear(bool fromFirstDay);
    // 本月, 上月, 今年 (up to today) or 全部 under the claim dates; then the search.
    void setPeriod(Period period);
    // The criteria emptied but for this invoice's code and number, every
    // date; then the search.
    void showInvoice(const QString& code, const QString& number);

signals:
    void searchAsked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<QDate()> m_today;
    QLabel* labelFpcode = nullptr;
    QLineEdit* lineEditFpcode = nullptr;
    QLabel* labelFpnum = nullptr;
    QLineEdit* lineEditFpnum = nullptr;
    QLabel* labelFpDateFrom = nullptr;
    QDateEdit* dateEditFpDateFrom = nullptr;
    QLabel* labelFpDateTo = nullptr;
    QDateEdit* dateEditFpDateTo = nullptr;
    QLabel* labelClainDateFrom = nullptr;
    QDateEdit* dateEditClainDateFrom = nullptr;
    QLabel* labelClainDateTo = nullptr;
    QDateEdit* dateEditClainDateTo = nullptr;
    QLabel* labelClaimant = nullptr;
    QLineEdit* lineEditClaimant = nullptr;
    QLabel* labelchkr = nullptr;
    QLineEdit* lineEditchkr = nullptr;
    QLabel* labelAmount = nullptr;
    QLineEdit* lineEditAmount = nullptr;
    QLabel* labelRemark = nullptr;
    QLineEdit* lineEditRemark = nullptr;
    QLabel* labelFpType = nullptr;
    QLineEdit* lineEditFpType = nullptr;
    QLabel* labelClaimNo = nullptr;
    QLineEdit* lineEditClaimNo = nullptr;
    QCheckBox* uncheckedOnly = nullptr;
    QCheckBox* flaggedOnly = nullptr;  // 仅状态异常: the last re-check found them not 正常
    QCheckBox* followUpOnly = nullptr; // 待跟进: the check state not 正常, by claimant
    QComboBox* comboDepartment = nullptr;
    QComboBox* comboCategory = nullptr;
    QPushButton* thisMonth = nullptr;
    QPushButton* lastMonth = nullptr;
    QPushButton* thisYear = nullptr;
    QPushButton* allClaims = nullptr;
};
