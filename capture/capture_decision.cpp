#include "capture/capture_decision.h"

#include "einvoice/blockchain_link.h"

#include "ledger/display_rule.h"
#include "ledger/ledger_error.h"
#include "platform/console.h"

CaptureDecision::CaptureDecision(Ledger ledger, OnlineCheck check, QString taxnum,
                                 InvoiceTypes types)
    : m_ledger(std::move(ledger)), m_check(std::move(check)), m_taxnum(std::move(taxnum)),
      m_types(std::move(types))
{
}

CaptureDecision::Result CaptureDecision::first(const QString& payload, bool askCheckService,
                                               const QString& buyerTaxnum,
                                               const QString& typeName) const
{
    auto invoice = QrPayload::parse(payload, m_types);
    if (!invoice) {
        Result rejected;
        rejected.failure = blockchain_link::parse(payload) ? blockchain_link::kScanned
                                                           : QrPayload::refusal(payload, m_types);
        return rejected;
    }
    if (!typeName.isEmpty())
        invoice->typeName = typeName;
    Result result = lookUp(*invoice, askCheckService);
    if (result.outcome == Outcome::CheckNeeded && isOtherBuyer(buyerTaxnum))
        result.outcome = Outcome::NotOwn;
    return result;
}

std::vector<OnlineCheck::Finding>
CaptureDecision::findings(const QrPayload& invoice, const ::Result<std::string>& answer) const
{
    return m_check.findings(answer, asked(invoice), m_taxnum);
}

bool CaptureDecision::isOtherBuyer(const QString& buyerTaxnum) const
{
    const QString buyer = buyerTaxnum.trimmed();
    return !buyer.isEmpty() && buyer.compare(m_taxnum.trimmed(), Qt::CaseInsensitive) != 0;
}

CaptureDecision::Result CaptureDecision::lookUp(const QrPayload& invoice,
                                                bool askCheckService) const
{
    Result result;
    result.invoice = invoice;

    std::vector<Ledger::ClaimRecord> claims;
    try {
        claims = m_ledger.findClaimByInvoice(invoice.code, invoice.number);
    } catch (const LedgerError& e) {
        result.outcome = Outcome::LedgerFailed;
        result.failure = e.noticeText();
        return result;
    }

    if (!claims.empty()) {
        const Ledger::ClaimRecord& c = claims.front();
        const auto shown = [](const StoredValue& v) {
            return display::text(v, display::NullAs::Empty);
        };
        result.outcome = Outcome::AlreadyClaimed;
        result.claim = {shown(c.claimant), shown(c.claimdate), shown(c.chker), shown(c.remark)};
        try {
            result.claim.booking = m_ledger.bookingOf(invoice.code, invoice.number);
        } catch (const LedgerError& e) { // the claim is shown without its booking
            console::line(QStringLiteral("Booking not read: ") + e.message());
        }
        return result;
    }
    result.outcome = askCheckService ? Outcome::CheckNeeded : Outcome::ReadyToClaim;
    return result;
}

OnlineCheck::Invoice CaptureDecision::asked(const QrPayload& invoice)
{
    return {invoice.code, invoice.number, invoice.amount, invoice.issueDate, invoice.checkCode};
}

::Result<std::string> CaptureDecision::fetch(const QrPayload& invoice) const
{
    return m_check.fetch(asked(invoice));
}
