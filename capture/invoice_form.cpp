#include "capture/invoice_form.h"

#include "ledger/compact_date.h"
#include "ledger/display_rule.h"
#include "ledger/ledger_error.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kClaimedStatus = QStringLiteral("提示信息：     已报销过的发票！");

// Characters as a user counts them: code points, not UTF-16 units.
int characters(const QString& text)
{
    return text.toUcs4().size();
}

bool hasBlankEnd(const QString& text)
{
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

} // namespace

FpInfoWindow::FpInfoWindow(Ledger ledger, UiSeams seams, InvoiceTypes types, QWidget* owner)
    : QDialog(owner), m_ledger(std::move(ledger)), m_seams(std::move(seams)),
      m_types(std::move(types))
{
    init_ui();
}

void FpInfoWindow::init_ui()
{
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(360, 500);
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
    infoLineEdit[FieldClaimDate]->setText(compact_date::today());

    FpStateLabel = new QLabel(this);
    FpStateLabel->setObjectName(QStringLiteral("FpStateLabel"));
    FpStateLabel->setGeometry(20, 410, 320, 40);
    QPalette status = FpStateLabel->palette();
    status.setColor(QPalette::WindowText, QColor(0xA0, 0x10, 0x10)); // stands out: dark red
    FpStateLabel->setPalette(status);

    btnClaim = new QPushButton(QStringLiteral("报销录入"), this);
    btnClaim->setObjectName(QStringLiteral("btnClaim"));
    btnClaim->setGeometry(120, 450, 65, 30);
    connect(btnClaim, &QPushButton::clicked, this, &FpInfoWindow::saveFP);

    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setGeometry(210, 450, 50, 30);
    connect(btnExit, &QPushButton::clicked, this, &FpInfoWindow::exitForm);

    // No default button: Enter in a field must never save half a claim.
    btnClaim->setAutoDefault(false);
    btnExit->setAutoDefault(false);
    setKeyOrder();
    setPalette(legiblePalette(palette()));
}

// Fields 0 to 9, checker, remark, the two buttons, then the claim date, which
// already holds today: claimant, Enter, checker, Enter, remark, Enter, Enter.
// Disabled fields are passed over.
void FpInfoWindow::setKeyOrder()
{
    QList<QWidget*> order;
    for (int i = FieldType; i <= FieldClaimant; ++i)
        order << infoLineEdit[i];
    order << infoLineEdit[FieldChecker] << infoLineEdit[FieldRemark] << btnClaim << btnExit
          << infoLineEdit[FieldClaimDate];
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

void FpInfoWindow::setInvoice(const QrPayload& invoice)
{
    setField(FieldType, invoice.typeName, false);
    setField(FieldCode, invoice.code, false);
    setField(FieldNumber, invoice.number, false);
    setField(FieldAmount, invoice.amount, false);
    setField(FieldIssueDate, invoice.issueDate, false);
    setField(FieldCheckCode, invoice.checkCode, false);
}

void FpInfoWindow::showReadyToClaim(const QrPayload& invoice)
{
    setInvoice(invoice);
    // Fields still showing an earlier claim must not carry into this one.
    if (!isFieldEnabled(FieldChecker))
        for (int i : {FieldClaimant, FieldChecker, FieldRemark})
            infoLineEdit[i]->clear();
    for (int i = FieldClaimant; i <= FieldRemark; ++i)
        setFieldEnabled(i, true);
    setFieldText(FieldClaimDate, compact_date::today());
    setClaimEnabled(true);
    FpStateLabel->clear();
    showWithFocus(infoLineEdit[FieldClaimant]);
}

void FpInfoWindow::showClaimed(const QrPayload& invoice, const CaptureDecision::EarlierClaim& claim)
{
    setInvoice(invoice);
    setField(FieldClaimant, claim.claimant, false);
    setField(FieldClaimDate, claim.claimdate, false);
    setField(FieldChecker, claim.chker, false);
    setField(FieldRemark, claim.remark, false);
    setClaimEnabled(false);
    setStatusText(kClaimedStatus);
    showWithFocus(btnExit);
}

QString FpInfoWindow::fieldText(int index) const
{
    return infoLineEdit[index]->text();
}

void FpInfoWindow::setFieldText(int index, const QString& text)
{
    infoLineEdit[index]->setText(text);
}

bool FpInfoWindow::isFieldEnabled(int index) const
{
    return infoLineEdit[index]->isEnabled();
}

void FpInfoWindow::setFieldEnabled(int index, bool enabled)
{
    infoLineEdit[index]->setEnabled(enabled);
}

void FpInfoWindow::setField(int index, const QString& text, bool enabled)
{
    setFieldText(index, text);
    setFieldEnabled(index, enabled);
}

bool FpInfoWindow::isClaimEnabled() const
{
    return btnClaim->isEnabled();
}

void FpInfoWindow::setClaimEnabled(bool enabled)
{
    btnClaim->setEnabled(enabled);
}

QString FpInfoWindow::statusText() const
{
    return FpStateLabel->text();
}

void FpInfoWindow::setStatusText(const QString& text)
{
    FpStateLabel->setText(text);
}

void FpInfoWindow::notice(const QString& text) const
{
    m_seams.notice(QString::fromUtf8(platform::kInfoTitle), text);
}

void FpInfoWindow::prepareManualEntry()
{
    setMode(ManualMode);
    FpStateLabel->clear();
    setField(FieldType, QString(), false);
    for (int i = FieldCode; i <= FieldRemark; ++i)
        if (i != FieldClaimDate)
            setField(i, QString(), true);
    // A claim date left disabled shows an earlier claim's date: start from today.
    if (!isFieldEnabled(FieldClaimDate))
        setField(FieldClaimDate, compact_date::today(), true);
    setClaimEnabled(true);
    showWithFocus(infoLineEdit[FieldCode]);
}

void FpInfoWindow::saveFP()
{
    const QString code = fieldText(FieldCode);
    const QString number = fieldText(FieldNumber);
    const QString issueDate = fieldText(FieldIssueDate);
    const QString claimDate = fieldText(FieldClaimDate);

    if (!codeAndNumberComplete(code, number)) {
        notice(QStringLiteral("发票代码和发票号码不允许为空！"));
        return;
    }
    // A blank at either end would make a second claim of the same invoice.
    if (hasBlankEnd(code) || hasBlankEnd(number)) {
        notice(QStringLiteral("发票代码和发票号码首尾不能有空格！"));
        return;
    }
    if (characters(issueDate) != 8 || characters(claimDate) != 8) {
        notice(QStringLiteral("提示信息：请正确填写开票日期或报销日期，如：20210316"));
        return;
    }
    // A scan made while the form was open types the payload into a field.
    if (claimFieldHoldsPayload()) {
        notice(QStringLiteral("报销人、核验人或备注中含有发票二维码内容，请检查后再录入！"));
        return;
    }
    try {
        const auto dates = m_ledger.findClaimDate(code, number);
        if (!dates.empty()) {
            notice(QStringLiteral("该发票已于") +
                   display::text(dates.front(), display::NullAs::Empty) +
                   QStringLiteral("完成报销！"));
            return;
        }
        m_ledger.insertClaim({code, number, fieldText(FieldAmount), issueDate,
                              fieldText(FieldCheckCode), fieldText(FieldClaimant), claimDate,
                              fieldText(FieldChecker), fieldText(FieldRemark)});
    } catch (const DuplicateClaim&) {
        // Claimed at another computer since the look-up: say when, as above.
        try {
            const auto dates = m_ledger.findClaimDate(code, number);
            notice(
                QStringLiteral("该发票已于") +
                (dates.empty() ? QString() : display::text(dates.front(), display::NullAs::Empty)) +
                QStringLiteral("完成报销！"));
        } catch (const LedgerError& e) {
            notice(e.noticeText());
        }
        return;
    } catch (const LedgerError& e) {
        notice(e.noticeText());
        return;
    }
    notice(QStringLiteral("添加成功！"));

    for (int i = FieldCode; i <= FieldRemark; ++i)
        if (i != FieldClaimDate)
            infoLineEdit[i]->clear();
    if (type == ScanMode) {
        hide();
        emit backToScan();
    }
}

// Both present; or, where fully digital invoices are accepted, no code and a
// number of exactly 20 characters (manual entry does not know the type).
bool FpInfoWindow::codeAndNumberComplete(const QString& code, const QString& number) const
{
    if (number.isEmpty())
        return false;
    if (!code.isEmpty())
        return true;
    return m_types.acceptsFullyDigital() &&
           characters(number) == InvoiceTypes::kFullyDigitalNumberChars;
}

bool FpInfoWindow::claimFieldHoldsPayload() const
{
    for (int i : {FieldClaimant, FieldChecker, FieldRemark})
        if (QrPayload::parse(fieldText(i), m_types))
            return true;
    return false;
}

void FpInfoWindow::leave()
{
    FpStateLabel->clear();
    if (type == ScanMode)
        emit backToScan();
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
