#pragma once

#include "booking/cost_lists.h"
#include "ledger/ledger.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>

#include <vector>

// The claims shown as accounting vouchers, for a bookkeeping program's
// import: one voucher per claim number (claims without one: per claimant
// and claim date, its 摘要 naming how many invoices), dated
// its claim date, a debit line per expense category with the category's
// account code and its claims' amounts, one credit line of the whole to the
// account [Vouchers] credit_account names; 摘要 from the claimant and the
// claim number, 附单据数 the invoices in it. Amounts are counted in cents, so
// that every voucher balances exactly, which is checked before anything is
// written.
class VoucherExport
{
public:
    enum class Layout
    {
        Kingdee, // a workbook in the 金蝶 KIS import columns
        U8,      // 用友 U8's text import: comma-separated lines
    };

    struct Line
    {
        QString date; // yyyy-MM-dd
        QString word; // 凭证字: 记
        int number = 0;
        int attachments = 0;
        QString summary;
        QString account;
        QString accountName;
        qint64 debitCents = 0;
        qint64 creditCents = 0;
        QString maker;
    };

    static const QStringList kKingdeeColumns; // 日期, 凭证字, 凭证号, …, 制单人
    static const QString kWord;               // "记"
    static const QString kInputVat;           // "进项税额", the input VAT line's account name
    static constexpr int kSummaryChars = 60;

    // The voucher lines of the claims `rows` (as the search gives them), or
    // the notice naming every claim or category that keeps them from being
    // made: no category, a category without an account code, an amount that
    // is not one, no credit account.
    static Result<std::vector<Line>> lines(const std::vector<Ledger::SearchRow>& rows,
                                           const CostLists& lists, const QString& maker);
    // Writes `lines` in `layout` to `path`; a failure replaces no file there.
    static Result<void> write(const QString& path, Layout layout, const std::vector<Line>& lines);
    // The U8 text of `lines`, one line each: date, word, number,
    // attachments, 摘要, account, debit, credit.
    static QString u8Text(const std::vector<Line>& lines);
    // Cents as the imports want them: two decimals, no thousands separator.
    static QString amount(qint64 cents);
};
