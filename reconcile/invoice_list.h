#pragma once

#include "ledger/listed_invoice.h"
#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The tax platform's list of the invoices issued to the company, as a
// finance office downloads it (全量发票查询导出结果.xlsx, alone or inside its
// bulk-download ZIP; or the same table as CSV in UTF-8 or GB18030). Its
// sheet 发票基础信息 holds a row per invoice; its columns are found by their
// headers, never by position, and the last row of totals (合计) is passed
// over.
class InvoiceList
{
public:
    static constexpr qint64 kMaxBytes = 64LL * 1024 * 1024;
    static constexpr int kMaxInvoices = 1000000;

    // The list in the file `fileName` names, of these bytes: .xlsx, .csv or
    // a .zip holding one of them; or why it is none.
    static Result<InvoiceList> read(const QString& fileName, const QByteArray& bytes);
    // The same for a file on disk.
    static Result<InvoiceList> load(const QString& path);

    // A sheet's rows as the list: the header row (one naming 发票号码 or
    // 数电发票号码, among the first ten), then the invoices.
    static Result<InvoiceList> fromRows(const std::vector<QStringList>& rows);

    const std::vector<ListedInvoice>& invoices() const { return m_invoices; }

private:
    static Result<InvoiceList> read(const QString& fileName, const QByteArray& bytes,
                                    bool mayBeBulk);
    // The list inside a bulk download, read as a file of its own (never
    // another download inside it).
    static Result<InvoiceList> fromBulk(const QByteArray& bytes);

    std::vector<ListedInvoice> m_invoices;
};
