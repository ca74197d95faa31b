#include "capture/invoice_form.h"

#include "platform/status_line.h"

#include "ledger/compact_date.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>

namespace {

const QString kClaimedStatus = QStringLiteral("提示信息：     已报销过的发票！");

} // namespace

const QString FpInfoWindow::kCheckingStatus = QStringLiteral("正在联网核验…");

namespace {

// A choice of `names`, the first item empty: none chosen.
void fillChoice(QComboBox* box, const QStringList& names)
{
    box->addItem(QString());
    box->addItems(names);
}

// Chooses `name` where the box offers it; otherwise nothing.
void choose(QComboBox* box, const QString& name)
{
    box->setPlaceholderText(QString());
    box->setCurrentIndex(std::max(0, box->findText(name)));
}

// A stored booking as it is, even one the settings no longer list.
void showStored(QComboBox* box, const QString& name)
{
    const int listed = box->findText(name);
    box->setPlaceholderText(listed < 0 ? name : QString());
    box->setCurrentIndex(listed);
}

} // namespace

FpInfoWindow::FpInfoWindow(UiSeams seams, QWidget* owner, CostLists costs, InvoiceTypes types)
    : QDialog(owner), m_seams(std::move(seams)), m_costs(std::move(costs)),
      m_types(std::move(types))
{
    init_ui();
}

void FpInfoWindow::init_ui()
{
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("发票信息"));

    static const char* const captions[kFieldCount] = {
        "发票类型:", "发票代码:", "发票号码:", "发票金额:", "开票日期:", "校验码:", "税率:",
        "税额:",     "价税合计:", "报销人",    "报销日期",  "核验人",    "备注"};
    for (int i = 0; i < kFieldCount; ++i) {
        infoLabel[i] = new QLabel(QString::fromUtf8(captions[i]), this);
        infoLabel[i]->setObjectName(QStringLiteral("infoLabel_%1").arg(i));
        infoLabel[i]->setGeometry(25, 25 + 30 * i, 80, 20);
        infoLineEdit[i] = new QLineEdit(this);
        infoLineEdit[i]->setObjectName(QStringLiteral("infoLineEdit_%1").arg(i));
        infoLineEdit[i]->setGeometry(110, 25 + 30 * i, 180, 20);
        // A screen reader names the field by its caption.
        infoLineEdit[i]->setAccessibleName(infoLabel[i]->text().remove(QLatin1Char(':')));
    }
    infoLineEdit[FieldClaimDate]->setText(today());
    comboType = new QComboBox(this);
    comboType->setObjectName(QStringLiteral("comboType"));
    comboType->addItems(m_types.names());
    comboType->setGeometry(infoLineEdit[FieldType]->geometry().adjusted(0, -1, 0, 1));
    comboType->setAccessibleName(infoLineEdit[FieldType]->accessibleName());
    comboType->hide();
    connect(infoLineEdit[FieldCode], &QLineEdit::textEdited, this, &FpInfoWindow::followCode);
    m_names = new NameCompleter(this);
    m_names->attachTo(infoLineEdit[FieldClaimant]);
    m_names->attachTo(infoLineEdit[FieldChecker]);

    // 部门 and 费用类别 below the remark, where the settings list any.
    int below = 25 + 30 * kFieldCount;
    const auto choice = [this, &below](const QString& caption, const QString& name,
                                       const QStringList& names) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        fillChoice(box, names);
        box->setAccessibleName(caption);
        auto* label = new QLabel(caption, this);
        label->setBuddy(box);
        const bool shown = !names.isEmpty();
        label->setVisible(shown);
        box->setVisible(shown);
        if (shown) {
            label->setGeometry(25, below, 80, 20);
            box->setGeometry(110, below, 180, 22);
            below += 30;
        }
        return box;
    };
    comboDepartment =
        choice(Ledger::kDepartmentCaption, QStringLiteral("comboDepartment"), m_costs.departments);
    comboCategory =
        choice(Ledger::kCategoryCaption, QStringLiteral("comboCategory"), m_costs.categoryNames());
    const int grown = below - (25 + 30 * kFieldCount);
    setFixedSize(360, 500 + grown);

    FpStateLabel = new QLabel(this);
    FpStateLabel->setObjectName(QStringLiteral("FpStateLabel"));
    FpStateLabel->setGeometry(20, 410 + grown, 320, 40);
    // Two lines where the check's word and where the file was read are both said.
    FpStateLabel->setWordWrap(true);
    status_line::show(FpStateLabel, QString(), status_line::Kind::Warning);

    btnClaim = new QPushButton(QStringLiteral("报销录入"), this);
    btnClaim->setObjectName(QStringLiteral("btnClaim"));
    btnClaim->setGeometry(120, 450 + grown, 65, 30);
    connect(btnClaim, &QPushButton::clicked, this, &FpInfoWindow::saveFP);

    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setGeometry(210, 450 + grown, 50, 30);
    connect(btnExit, &QPushButton::clicked, this, &FpInfoWindow::exitForm);

    // No default button: Enter in a field must never save half a claim.
    btnClaim->setAutoDefault(false);
    btnExit->setAutoDefault(false);
    setKeyOrder();
    setPalette(legiblePalette(palette()));
}

// Fields 0 to 9 (a manual entry's type choice after the code it follows),
// checker, remark, 部门 and 费用类别 where shown, the two buttons, then the
// claim date, which already holds today: claimant, Enter, checker, Enter,
// remark, Enter, Enter (and an Enter for each choice shown). Disabled and
// hidden fields are passed over.
void FpInfoWindow::setKeyOrder()
{
    QList<QWidget*> order;
    order << infoLineEdit[FieldType] << infoLineEdit[FieldCode] << comboType;
    for (int i = FieldNumber; i <= FieldClaimant; ++i)
        order << infoLineEdit[i];
    order << infoLineEdit[FieldChecker] << infoLineEdit[FieldRemark] << comboDepartment
          << comboCategory << btnClaim << btnExit << infoLineEdit[FieldClaimDate];
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

QPalette FpInfoWindow::legiblePalette(const QPalette& base)
{
    QPalette p = base;
    // Disabled fields keep a light ground but dark text (about 10:1), so the
    // scanned code, number and amount can be checked against the paper.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x33, 0x33, 0x33));
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0xEE, 0xEE, 0xEE));
    return p;
}

void FpInfoWindow::showWithFocus(QWidget* widget)
{
    show();
    widget->setFocus();
}

void FpInfoWindow::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (m_checking && event->key() != Qt::Key_Escape) {
        // A scan while the check runs: kept apart, reported on its Enter.
        if (enter && !m_typedDuringCheck.isEmpty())
            emit textDuringCheck(std::exchange(m_typedDuringCheck, QString()));
        else if (!enter)
            m_typedDuringCheck += event->text();
        event->accept();
        return;
    }
    if (!enter || event->modifiers() & ~Qt::KeypadModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
        if (button->isEnabled())
            button->click();
    } else {
        focusNextChild();
    }
    event->accept();
}

QString FpInfoWindow::today() const
{
    return compact_date::of(m_seams.today());
}

void FpInfoWindow::closeInvoiceFields()
{
    for (int i = FieldType; i <= FieldClaimant; ++i)
        infoLineEdit[i]->setEnabled(false);
}

void FpInfoWindow::hideEvent(QHideEvent* event)
{
    m_checking = false;
    QDialog::hideEvent(event);
}

void FpInfoWindow::showTypeChoice(bool choice)
{
    comboType->setVisible(choice);
    infoLineEdit[FieldType]->setVisible(!choice);
}

void FpInfoWindow::followCode(const QString& code)
{
    if (const auto implied = m_types.nameForCode(code.trimmed()))
        comboType->setCurrentText(*implied);
}

void FpInfoWindow::setInvoice(const QrPayload& invoice)
{
    showTypeChoice(false);
    setField(FieldType, invoice.typeName, false);
    setField(FieldCode, invoice.code, false);
    setField(FieldNumber, invoice.number, false);
    setField(FieldAmount, invoice.amount, false);
    setField(FieldIssueDate, invoice.issueDate, false);
    setField(FieldCheckCode, invoice.checkCode, false);
}

void FpInfoWindow::showChecking(const QrPayload& invoice)
{
    setInvoice(invoice);
    for (int i = FieldClaimant; i <= FieldRemark; ++i)
        infoLineEdit[i]->setEnabled(false);
    comboDepartment->setEnabled(false);
    comboCategory->setEnabled(false);
    btnClaim->setEnabled(false);
    FpStateLabel->setText(kCheckingStatus);
    m_checking = true;
    m_typedDuringCheck.clear();
    showWithFocus(btnExit);
}

void FpInfoWindow::showReadyToClaim(const QrPayload& invoice,
                                    const std::optional<Ledger::ClaimFields>& offered)
{
    m_checking = false;
    setInvoice(invoice);
    // What it paid, typed where its file did not say (showPaid).
    setField(FieldTax, QString(), true);
    setField(FieldTotal, QString(), true);
    // Fields still showing an earlier claim must not carry into this one.
    if (!infoLineEdit[FieldChecker]->isEnabled())
        for (int i : {FieldClaimant, FieldChecker, FieldRemark})
            infoLineEdit[i]->clear();
    for (int i = FieldClaimant; i <= FieldRemark; ++i)
        infoLineEdit[i]->setEnabled(true);
    forgetStoredBooking();
    if (offered) {
        infoLineEdit[FieldClaimant]->setText(offered->claimant);
        infoLineEdit[FieldChecker]->setText(offered->chker);
        if (!offered->remark.isEmpty()) // a ticket's trip
            infoLineEdit[FieldRemark]->setText(offered->remark);
        choose(comboDepartment, offered->department);
        choose(comboCategory, offered->category);
    }
    if (CostLists::isTravelTicket(invoice.typeName) && !m_costs.travelCategory().isEmpty())
        choose(comboCategory, m_costs.travelCategory());
    infoLineEdit[FieldClaimDate]->setText(today());
    btnClaim->setEnabled(true);
    FpStateLabel->clear();
    showWithFocus(infoLineEdit[FieldClaimant]);
    infoLineEdit[FieldClaimant]->selectAll(); // typing replaces the offered name
}

void FpInfoWindow::showPaid(const QString& totalWithTax, const QString& tax)
{
    if (!totalWithTax.isEmpty())
        setField(FieldTotal, totalWithTax, false);
    if (!tax.isEmpty())
        setField(FieldTax, tax, false);
}

void FpInfoWindow::showClaimed(const QrPayload& invoice, const CaptureDecision::EarlierClaim& claim)
{
    m_checking = false;
    setInvoice(invoice);
    setField(FieldTax, QString(), false);
    setField(FieldTotal, QString(), false);
    setField(FieldClaimant, claim.claimant, false);
    setField(FieldClaimDate, claim.claimdate, false);
    setField(FieldChecker, claim.chker, false);
    setField(FieldRemark, claim.remark, false);
    // The claim's own booking, not the one the last claim left chosen.
    showStored(comboDepartment, claim.booking.department);
    showStored(comboCategory, claim.booking.category);
    comboDepartment->setEnabled(false);
    comboCategory->setEnabled(false);
    btnClaim->setEnabled(false);
    // The claim's number and check state as the register holds them.
    QStringList stored;
    if (!claim.booking.claimNo.isEmpty())
        stored << QStringLiteral("报销单号：") + claim.booking.claimNo;
    if (!claim.booking.checkState.isEmpty())
        stored << QStringLiteral("核验状态：") + claim.booking.checkState;
    FpStateLabel->setText(stored.isEmpty() ? kClaimedStatus
                                           : kClaimedStatus + QLatin1Char('\n') +
                                                 stored.join(QStringLiteral("　")));
    showWithFocus(btnExit);
}

QString FpInfoWindow::fieldText(int index) const
{
    return infoLineEdit[index]->text();
}

void FpInfoWindow::setField(int index, const QString& text, bool enabled)
{
    infoLineEdit[index]->setText(text);
    // A text longer than its field (an air itinerary's type name) shows from
    // its start, and whole in the tooltip.
    infoLineEdit[index]->setCursorPosition(0);
    infoLineEdit[index]->setToolTip(enabled ? QString() : text);
    infoLineEdit[index]->setEnabled(enabled);
}

void FpInfoWindow::offerNames(const QStringList& names)
{
    m_names->setNames(names);
}

void FpInfoWindow::nameUsed(const QString& name)
{
    m_names->add(name);
}

void FpInfoWindow::showStatus(const QString& text)
{
    status_line::show(FpStateLabel, text, status_line::Kind::Warning);
}

void FpInfoWindow::showSaved(const QString& text)
{
    status_line::show(FpStateLabel, text, status_line::Kind::Done);
}

void FpInfoWindow::forgetStoredBooking()
{
    // Combos still showing an earlier claim's booking start from none.
    for (QComboBox* box : {comboDepartment, comboCategory}) {
        if (!box->isEnabled())
            choose(box, QString());
        box->setEnabled(true);
    }
}

void FpInfoWindow::prepareManualEntry()
{
    FpStateLabel->clear();
    setField(FieldType, QString(), false);
    showTypeChoice(true);
    comboType->setCurrentIndex(0);
    followCode(QString()); // no code yet: a fully digital invoice where one is enabled
    for (int i = FieldCode; i <= FieldRemark; ++i)
        if (i != FieldClaimDate)
            setField(i, QString(), true);
    // A fresh entry is claimed today, whatever the last one said.
    setField(FieldClaimDate, today(), true);
    forgetStoredBooking();
    btnClaim->setEnabled(true);
    showWithFocus(infoLineEdit[FieldCode]);
}

void FpInfoWindow::offerLastNames(const Ledger::ClaimFields& offered)
{
    infoLineEdit[FieldClaimant]->setText(offered.claimant);
    infoLineEdit[FieldChecker]->setText(offered.chker);
    choose(comboDepartment, offered.department);
    choose(comboCategory, offered.category);
}

Ledger::Claim FpInfoWindow::claimTexts() const
{
    Ledger::Claim claim{fieldText(FieldCode),
                        fieldText(FieldNumber),
                        fieldText(FieldAmount),
                        fieldText(FieldIssueDate),
                        fieldText(FieldCheckCode),
                        fieldText(FieldClaimant),
                        fieldText(FieldClaimDate),
                        fieldText(FieldChecker),
                        fieldText(FieldRemark),
                        comboType->isVisibleTo(this) ? comboType->currentText()
                                                     : fieldText(FieldType)};
    claim.department = comboDepartment->currentText();
    claim.category = comboCategory->currentText();
    claim.tax = fieldText(FieldTax);
    claim.withTax = fieldText(FieldTotal);
    return claim;
}

void FpInfoWindow::focusCategory()
{
    comboCategory->setFocus();
}

void FpInfoWindow::focusField(Field field)
{
    infoLineEdit[field]->setFocus();
    infoLineEdit[field]->selectAll();
}

void FpInfoWindow::saveFP()
{
    emit claimRequested(claimTexts());
}

void FpInfoWindow::clearAfterSave()
{
    for (int i = FieldCode; i <= FieldRemark; ++i)
        if (i != FieldClaimDate)
            infoLineEdit[i]->clear();
}

void FpInfoWindow::leave()
{
    m_checking = false;
    FpStateLabel->clear();
    emit left();
}

void FpInfoWindow::exitForm()
{
    hide();
    leave();
}

void FpInfoWindow::reject()
{
    leave();
    QDialog::reject();
}
