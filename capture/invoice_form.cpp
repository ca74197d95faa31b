#include "capture/invoice_form.h"

#include "ledger/compact_date.h"
#include "ledger/display_rule.h"
#include "ledger/ledger_error.h"
#include "platform/notice_qt.h"
#include "platform/paths.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
QString infoTitle()
{
    return QString::fromUtf8(platform::kInfoTitle);
}
} // namespace

FpInfoWindow::FpInfoWindow(QWidget* owner) : QDialog(owner), m_ledger(paths::ledgerFile())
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
        infoLabel[i]->setGeometry(25, 25 + 30 * i, 80, 20);
        infoLineEdit[i] = new QLineEdit(this);
        infoLineEdit[i]->setGeometry(110, 25 + 30 * i, 180, 20);
    }
    infoLineEdit[FieldClaimDate]->setText(compact_date::today());

    FpStateLabel = new QLabel(this);
    FpStateLabel->setGeometry(20, 410, 320, 40);

    btnClaim = new QPushButton(QStringLiteral("报销录入"), this);
    btnClaim->setGeometry(120, 450, 65, 30);
    connect(btnClaim, &QPushButton::clicked, this, &FpInfoWindow::saveFP);

    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setGeometry(210, 450, 50, 30);
    connect(btnExit, &QPushButton::clicked, this, &FpInfoWindow::exitForm);
}

void FpInfoWindow::setField(int index, const QString& text, bool enabled)
{
    infoLineEdit[index]->setText(text);
    infoLineEdit[index]->setEnabled(enabled);
}

void FpInfoWindow::setFieldEnabled(int index, bool enabled)
{
    infoLineEdit[index]->setEnabled(enabled);
}

QString FpInfoWindow::fieldText(int index) const
{
    return infoLineEdit[index]->text();
}

void FpInfoWindow::prepareManualEntry()
{
    type = ManualMode;
    FpStateLabel->clear();
    setField(FieldType, QString(), false);
    for (int i = FieldCode; i <= FieldRemark; ++i)
        if (i != FieldClaimDate)
            setField(i, QString(), true);
    // A claim date left disabled shows an earlier claim's date: start from today.
    if (!infoLineEdit[FieldClaimDate]->isEnabled())
        setField(FieldClaimDate, compact_date::today(), true);
    btnClaim->setEnabled(true);
    show();
}

void FpInfoWindow::saveFP()
{
    const QString code = fieldText(FieldCode);
    const QString number = fieldText(FieldNumber);
    const QString issueDate = fieldText(FieldIssueDate);
    const QString claimDate = fieldText(FieldClaimDate);

    if (code.isEmpty() || number.isEmpty()) {
        platform::notice(infoTitle(), QStringLiteral("发票代码和发票号码不允许为空！"));
        return;
    }
    if (issueDate.size() != 8 || claimDate.size() != 8) {
        platform::notice(infoTitle(),
                         QStringLiteral("提示信息：请正确填写开票日期或报销日期，如：20210316"));
        return;
    }
    try {
        const auto dates = m_ledger.findClaimDate(code, number);
        if (!dates.empty()) {
            platform::notice(infoTitle(), QStringLiteral("该发票已于") +
                                              display::text(dates.front(), display::NullAs::Empty) +
                                              QStringLiteral("完成报销！"));
            return;
        }
        m_ledger.insertClaim({code, number, fieldText(FieldAmount), issueDate,
                              fieldText(FieldCheckCode), fieldText(FieldClaimant), claimDate,
                              fieldText(FieldChecker), fieldText(FieldRemark)});
    } catch (const LedgerError& e) {
        platform::notice(infoTitle(), e.noticeText());
        return;
    }
    platform::notice(infoTitle(), QStringLiteral("添加成功！"));

    for (int i = FieldCode; i <= FieldRemark; ++i)
        if (i != FieldClaimDate)
            infoLineEdit[i]->clear();
    if (type == ScanMode) {
        hide();
        emit backToScan();
    }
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
