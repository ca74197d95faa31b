#include "capture/capture_workflow.h"

#include "capture/invoice_form.h"
#include "capture/my_line_edit.h"
#include "capture/qr_payload.h"
#include "capture/scan_window.h"
#include "ledger/compact_date.h"
#include "ledger/display_rule.h"
#include "ledger/ledger_error.h"
#include "platform/notice_qt.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

using F = FpInfoWindow;

CaptureWorkflow::CaptureWorkflow(FpInfoWindow& form, SmWindow& scanWindow, Ledger ledger,
                                 OnlineCheck check, QString taxnum)
    : m_form(form), m_scanWindow(scanWindow), m_ledger(std::move(ledger)),
      m_check(std::move(check)), m_taxnum(std::move(taxnum))
{
}

void CaptureWorkflow::run()
{
    for (int i = F::FieldType; i <= F::FieldClaimant; ++i)
        m_form.setFieldEnabled(i, false);
    try {
        runSteps();
    } catch (const std::exception&) {
        // Unexpected failures end the capture silently; what was done stays done.
    }
}

void CaptureWorkflow::runSteps()
{
    const QString payload = m_scanWindow.lineEdit_sm->text();
    m_scanWindow.lineEdit_sm->clear();

    const auto invoice = QrPayload::parse(payload);
    if (!invoice)
        return;

    m_form.setField(F::FieldType, invoice->typeName, false);
    m_form.setField(F::FieldCode, invoice->code, false);
    m_form.setField(F::FieldNumber, invoice->number, false);
    m_form.setField(F::FieldAmount, invoice->amount, false);
    m_form.setField(F::FieldIssueDate, invoice->issueDate, false);
    m_form.setField(F::FieldCheckCode, invoice->checkCode, false);

    std::vector<Ledger::ClaimRecord> claims;
    try {
        claims = m_ledger.findClaimByInvoice(invoice->code, invoice->number);
    } catch (const LedgerError& e) {
        platform::notice(QString::fromUtf8(platform::kInfoTitle), e.noticeText());
        m_scanWindow.showWaiting();
        return;
    }

    if (claims.empty()) {
        if (m_form.type == F::ScanMode) {
            const OnlineCheck::Invoice asked{
                m_form.fieldText(F::FieldCode), m_form.fieldText(F::FieldNumber),
                m_form.fieldText(F::FieldAmount), m_form.fieldText(F::FieldIssueDate),
                m_form.fieldText(F::FieldCheckCode)};
            switch (m_check.check(asked, m_taxnum)) {
            case OnlineCheck::Outcome::NotOwn:
                m_scanWindow.showWaiting();
                return;
            case OnlineCheck::Outcome::Abandon:
                m_form.hide();
                m_scanWindow.showWaiting();
                return;
            case OnlineCheck::Outcome::Proceed:
                break;
            }
        }
        // Fields still showing an earlier claim must not carry into this one.
        if (!m_form.infoLineEdit[F::FieldChecker]->isEnabled())
            for (int i : {F::FieldClaimant, F::FieldChecker, F::FieldRemark})
                m_form.infoLineEdit[i]->clear();
        for (int i = F::FieldClaimant; i <= F::FieldRemark; ++i)
            m_form.setFieldEnabled(i, true);
        m_form.infoLineEdit[F::FieldClaimDate]->setText(compact_date::today());
        m_form.btnClaim->setEnabled(true);
        m_form.FpStateLabel->clear();
    } else {
        const Ledger::ClaimRecord& c = claims.front();
        const auto shown = [](const StoredValue& v) {
            return display::text(v, display::NullAs::Empty);
        };
        m_form.setField(F::FieldClaimant, shown(c.claimant), false);
        m_form.setField(F::FieldClaimDate, shown(c.claimdate), false);
        m_form.setField(F::FieldChecker, shown(c.chker), false);
        m_form.setField(F::FieldRemark, shown(c.remark), false);
        m_form.btnClaim->setEnabled(false);
        m_form.FpStateLabel->setText(QStringLiteral("提示信息：     已报销过的发票！"));
    }
    m_form.show();
}
