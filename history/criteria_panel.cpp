#include "history/criteria_panel.h"

#include "history/amount_range.h"
#include "ledger/compact_date.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QDate kFirstDay(2020, 1, 1);

QString criterion(const QLineEdit* edit)
{
    return edit->text().remove(QLatin1Char(' '));
}

} // namespace

CriteriaPanel::CriteriaPanel(std::function<QDate()> today, const CostLists& costs, QWidget* parent)
    : QWidget(parent), m_today(std::move(today))
{
    const QDate now = m_today();
    setObjectName(QStringLiteral("criteria"));
    setGeometry(0, 0, 1100, 130);
    const auto label = [this](const char* name, const QString& text, int x, int y) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(x, y, 60, 20);
        return l;
    };
    const auto line = [this](const char* name, int x, int y) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(x, y, 100, 20);
        return e;
    };
    const auto date = [this](const char* name, int x, int y, const QDate& value) {
        auto* d = new QDateEdit(value, this);
        d->setObjectName(QLatin1String(name));
        d->setGeometry(x, y, 100, 20);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return d;
    };
    const QString to = QStringLiteral("      到：");

    labelFpcode = label("labelFpcode", QStringLiteral("发票代码："), 30, 20);
    lineEditFpcode = line("lineEditFpcode", 90, 20);
    labelFpnum = label("labelFpnum", QStringLiteral("发票号码："), 30, 50);
    lineEditFpnum = line("lineEditFpnum", 90, 50);
    labelFpDateFrom = label("labelFpDateFrom", QStringLiteral("开票日期："), 210, 20);
    dateEditFpDateFrom = date("dateEditFpDateFrom", 270, 20, kFirstDay);
    labelFpDateTo = label("labelFpDateTo", to, 210, 50);
    dateEditFpDateTo = date("dateEditFpDateTo", 270, 50, now);
    labelClainDateFrom = label("labelClainDateFrom", QStringLiteral("报销日期："), 390, 20);
    dateEditClainDateFrom = date("dateEditClainDateFrom", 450, 20, kFirstDay);
    labelClainDateTo = label("labelClainDateTo", to, 390, 50);
    dateEditClainDateTo = date("dateEditClainDateTo", 450, 50, now);
    labelClaimant = label("labelClaimant", QStringLiteral(" 报销人："), 570, 20);
    lineEditClaimant = line("lineEditClaimant", 630, 20);
    labelchkr = label("labelchkr", QStringLiteral(" 核验人："), 570, 50);
    lineEditchkr = line("lineEditchkr", 630, 50);
    labelAmount = label("labelAmount", QStringLiteral("   金额："), 750, 20);
    lineEditAmount = line("lineEditAmount", 810, 20);
    lineEditAmount->setToolTip(QStringLiteral("45.5：该金额；100-200：其间；100-：不少于；"
                                              "-200：不多于"));
    labelRemark = label("labelRemark", QStringLiteral("   备注："), 750, 50);
    lineEditRemark = line("lineEditRemark", 810, 50);
    labelFpType = label("labelFpType", QStringLiteral("发票类型："), 920, 20);
    lineEditFpType = line("lineEditFpType", 980, 20);
    lineEditFpType->setToolTip(QStringLiteral("类型名称中的文字，如“专用”“普通”“铁路”"));
    labelClaimNo = label("labelClaimNo", QStringLiteral("报销单号："), 920, 50);
    lineEditClaimNo = line("lineEditClaimNo", 980, 50);
    uncheckedOnly = new QCheckBox(QStringLiteral("仅未核验"), this);
    uncheckedOnly->setObjectName(QStringLiteral("uncheckedOnly"));
    uncheckedOnly->setGeometry(770, 82, 100, 22);
    flaggedOnly = new QCheckBox(QStringLiteral("仅状态异常"), this);
    flaggedOnly->setObjectName(QStringLiteral("flaggedOnly"));
    flaggedOnly->setGeometry(870, 82, 110, 22);
    flaggedOnly->setToolTip(
        QStringLiteral("最近一次重新核验为红冲、作废、失控、异常或非本单位的报销记录"));
    followUpOnly = new QCheckBox(QStringLiteral("待跟进"), this);
    followUpOnly->setObjectName(QStringLiteral("followUpOnly"));
    followUpOnly->setGeometry(980, 82, 100, 22);
    followUpOnly->setToolTip(QStringLiteral("核验状态不是正常的报销记录（红冲、作废、查无此票、未核"
                                            "验等），按报销人排列，可导出后向报销人追回"));
    // 部门 and 费用类别, where the settings list any: exactly that one, or any.
    const auto choice = [this](const char* name, const QString& caption, int x,
                               const QStringList& names) {
        auto* l = new QLabel(caption + QStringLiteral("："), this);
        l->setGeometry(x, 107, 70, 20);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(x + 70, 106, 100, 22);
        box->addItem(QString());
        box->addItems(names);
        box->setAccessibleName(caption);
        l->setVisible(!names.isEmpty());
        box->setVisible(!names.isEmpty());
        return box;
    };
    comboDepartment = choice("comboDepartment", Ledger::kDepartmentCaption, 690, costs.departments);
    comboCategory = choice("comboCategory", Ledger::kCategoryCaption, 860, costs.categoryNames());

    // Names a screen reader says, from the captions; Enter in any of them searches.
    const std::pair<QWidget*, QString> criteria[] = {
        {lineEditFpcode, QStringLiteral("发票代码")},
        {lineEditFpnum, QStringLiteral("发票号码")},
        {dateEditFpDateFrom, QStringLiteral("开票日期")},
        {dateEditFpDateTo, QStringLiteral("开票日期 到")},
        {dateEditClainDateFrom, QStringLiteral("报销日期")},
        {dateEditClainDateTo, QStringLiteral("报销日期 到")},
        {lineEditClaimant, QStringLiteral("报销人")},
        {lineEditchkr, QStringLiteral("核验人")},
        {lineEditAmount, QStringLiteral("金额")},
        {lineEditRemark, QStringLiteral("备注")},
        {lineEditFpType, QStringLiteral("发票类型")},
        {lineEditClaimNo, QStringLiteral("报销单号")}};
    for (const auto& [widget, name] : criteria) {
        widget->setAccessibleName(name);
        widget->installEventFilter(this);
    }

    // Claim-date presets, small, under the claim dates they set.
    // Each has a key, Ctrl+1 to Ctrl+4, named in its tooltip.
    const auto preset = [this](const char* name, const QString& text, int x, Period period,
                               int key) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 107, 45, 20);
        b->setShortcut(QKeySequence(Qt::CTRL | key));
        b->setToolTip(
            QStringLiteral("%1（%2）").arg(text, b->shortcut().toString(QKeySequence::NativeText)));
        connect(b, &QPushButton::clicked, this, [this, period] { setPeriod(period); });
        return b;
    };
    thisMonth = preset("thisMonth", QStringLiteral("本月"), 450, Period::ThisMonth, Qt::Key_1);
    lastMonth = preset("lastMonth", QStringLiteral("上月"), 500, Period::LastMonth, Qt::Key_2);
    thisYear = preset("thisYear", QStringLiteral("今年"), 550, Period::ThisYear, Qt::Key_3);
    allClaims = preset("allClaims", QStringLiteral("全部"), 600, Period::All, Qt::Key_4);
}

bool CriteriaPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A date typed into the field counts before the search reads it.
            if (auto* date = qobject_cast<QDateEdit*>(watched))
                date->interpretText();
            emit searchAsked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CriteriaPanel::clear(bool fromFirstDay)
{
    const QDate today = m_today();
    for (QLineEdit* e : {lineEditFpcode, lineEditFpnum, lineEditClaimant, lineEditchkr,
                         lineEditAmount, lineEditRemark, lineEditFpType, lineEditClaimNo})
        e->clear();
    uncheckedOnly->setChecked(false);
    flaggedOnly->setChecked(false);
    followUpOnly->setChecked(false);
    if (fromFirstDay) {
        dateEditFpDateFrom->setDate(kFirstDay);
        dateEditClainDateFrom->setDate(kFirstDay);
    }
    dateEditFpDateTo->setDate(today);
    dateEditClainDateTo->setDate(today);
}

void CriteriaPanel::showInvoice(const QString& code, const QString& number)
{
    clear(true);
    lineEditFpcode->setText(code);
    lineEditFpnum->setText(number);
    setPeriod(Period::All);
}

void CriteriaPanel::setPeriod(Period period)
{
    const QDate today = m_today();
    if (period == Period::All) {
        for (QDateEdit* d : {dateEditFpDateFrom, dateEditClainDateFrom})
            d->setDate(d->minimumDate());
        for (QDateEdit* d : {dateEditFpDateTo, dateEditClainDateTo})
            d->setDate(d->maximumDate());
        emit searchAsked();
        return;
    }
    const QDate monthStart(today.year(), today.month(), 1);
    QDate from = monthStart;
    QDate to = today;
    if (period == Period::LastMonth) {
        from = monthStart.addMonths(-1);
        to = monthStart.addDays(-1);
    } else if (period == Period::ThisYear) {
        from = QDate(today.year(), 1, 1);
    }
    dateEditClainDateFrom->setDate(from);
    dateEditClainDateTo->setDate(to);
    emit searchAsked();
}

std::optional<Ledger::SearchCriteria> CriteriaPanel::criteria(QString* why) const
{
    const auto amount = AmountRange::parse(lineEditAmount->text());
    if (!amount) {
        *why = QStringLiteral("金额条件无法识别：") + lineEditAmount->text() +
               QStringLiteral("（如 45.5、100-200、100-、-200）");
        return std::nullopt;
    }
    Ledger::SearchCriteria c{criterion(lineEditFpcode),
                             criterion(lineEditFpnum),
                             criterion(lineEditClaimant),
                             criterion(lineEditchkr),
                             compact_date::of(dateEditFpDateFrom->date()),
                             compact_date::of(dateEditFpDateTo->date()),
                             compact_date::of(dateEditClainDateFrom->date()),
                             compact_date::of(dateEditClainDateTo->date())};
    c.amountFrom = amount->from;
    c.amountTo = amount->to;
    c.remark = lineEditRemark->text().trimmed();
    c.type = lineEditFpType->text().trimmed();
    c.claimNo = criterion(lineEditClaimNo);
    c.uncheckedOnly = uncheckedOnly->isChecked();
    c.flaggedOnly = flaggedOnly->isChecked();
    c.followUpOnly = followUpOnly->isChecked();
    c.department = comboDepartment->currentText();
    c.category = comboCategory->currentText();
    return c;
}
