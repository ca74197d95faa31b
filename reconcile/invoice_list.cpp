#include "reconcile/invoice_list.h"

#include "einvoice/invoice_data.h"
#include "einvoice/zip_archive.h"
#include "platform/chinese_text.h"
#include "sheets/csv_records.h"
#include "sheets/xlsx_reader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <zip.h>

#include <cmath>

namespace {

const QString kSheet = QStringLiteral("发票基础信息");
const QString kTotalsRow = QStringLiteral("合计");

// A date as the list writes it ("2024-12-01", "2024-12-01 10:11:12", or a
// workbook's serial day number), yyyyMMdd; empty where it is none.
QString dateOf(const QString& text)
{
    const QString t = text.trimmed();
    bool serial = false;
    const double day = t.toDouble(&serial);
    if (serial && day > 20000 && day < 80000)
        return QDate(1899, 12, 30).addDays(qint64(day)).toString(QStringLiteral("yyyyMMdd"));
    return InvoiceData::compactDate(t).value_or(QString());
}

// An amount as text or as a workbook's number, with two places.
QString amountOf(const QString& text)
{
    const QString t = text.trimmed().remove(QLatin1Char(','));
    if (t.isEmpty())
        return QString();
    if (const auto plain = InvoiceData::withCents(t))
        return *plain;
    bool number = false;
    const double value = t.toDouble(&number);
    if (!number || !std::isfinite(value) || std::fabs(value) > 1e13)
        return QString();
    return InvoiceData::centsText(std::llround(value * 100));
}

// A code or number a spreadsheet program took for a number, its leading
// zeros lost: a 12-digit code read as 11 digits, a coded invoice's 8-digit
// number read as fewer. Anything else as it is.
QString keyDigits(const QString& text, int width, int shortest)
{
    if (text.size() < shortest || text.size() >= width || !InvoiceData::isDigits(text))
        return text;
    return QString(width - text.size(), QLatin1Char('0')) + text;
}

} // namespace

Result<InvoiceList> InvoiceList::read(const QString& fileName, const QByteArray& bytes)
{
    return read(fileName, bytes, true);
}

Result<InvoiceList> InvoiceList::read(const QString& fileName, const QByteArray& bytes,
                                      bool mayBeBulk)
{
    using R = Result<InvoiceList>;
    if (bytes.size() > kMaxBytes)
        return R::failure(QStringLiteral("发票清单超过 64 MB"));
    if (!bytes.startsWith("PK\x03\x04"))
        return fromRows(csv_records::parse(chinese_text::decoded(bytes)));
    // A ZIP: a workbook, else (a bulk download) the list inside it.
    const auto sheets = xlsx_reader::read(bytes);
    if (!sheets) {
        if (mayBeBulk && !fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
            return fromBulk(bytes);
        return R::failure(QStringLiteral("发票清单无法读取：") + sheets.error());
    }
    // The invoices' sheet by its name, else the first.
    const xlsx_reader::Sheet* chosen = &sheets->front();
    for (const xlsx_reader::Sheet& s : *sheets)
        if (s.name.trimmed() == kSheet)
            chosen = &s;
    return fromRows(chosen->rows);
}

// The list inside a bulk download: the first .xlsx (or else .csv) whose
// name says it is the query's export, else the first of either.
Result<InvoiceList> InvoiceList::fromBulk(const QByteArray& bytes)
{
    using R = Result<InvoiceList>;
    const zip_archive::Archive archive = zip_archive::open(bytes);
    if (!archive)
        return R::failure(QStringLiteral("ZIP 文件已损坏"));
    int best = -1;
    int bestRank = 0;
    QString bestName;
    const zip_int64_t count = std::min<zip_int64_t>(zip_get_num_entries(archive.get(), 0), 100000);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(archive.get(), zip_uint64_t(i), 0));
        const bool xlsx = name.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
        const bool csv = name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive);
        if (!xlsx && !csv)
            continue;
        const int rank = (name.contains(QStringLiteral("发票")) ? 4 : 0) + (xlsx ? 2 : 1);
        if (rank > bestRank) {
            best = int(i);
            bestRank = rank;
            bestName = name;
        }
    }
    if (best < 0)
        return R::failure(QStringLiteral("ZIP 文件中没有发票清单（.xlsx 或 .csv）"));
    const auto inner = zip_archive::entry(archive.get(), best, InvoiceList::kMaxBytes);
    if (!inner)
        return R::failure(QStringLiteral("ZIP 中的发票清单无法读取或超过 64 MB"));
    return read(bestName, *inner, false);
}

Result<InvoiceList> InvoiceList::load(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return Result<InvoiceList>::failure(QStringLiteral("发票清单不存在：") + path);
    if (info.size() > kMaxBytes)
        return Result<InvoiceList>::failure(QStringLiteral("发票清单超过 64 MB"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<InvoiceList>::failure(QStringLiteral("发票清单无法打开：") +
                                            file.errorString());
    return read(info.fileName(), file.read(kMaxBytes + 1));
}

Result<InvoiceList> InvoiceList::fromRows(const std::vector<QStringList>& rows)
{
    using R = Result<InvoiceList>;
    const QString numberCaption = QStringLiteral("发票号码");
    const QString digitalCaption = QStringLiteral("数电发票号码");
    size_t header = rows.size();
    for (size_t i = 0; i < std::min<size_t>(rows.size(), 10) && header == rows.size(); ++i)
        for (const QString& cell : rows[i])
            if (cell.trimmed() == numberCaption || cell.trimmed() == digitalCaption)
                header = i;
    if (header == rows.size())
        return R::failure(QStringLiteral("不是发票清单：没有“发票号码”或“数电发票号码”列"));
    QHash<QString, int> columns;
    for (int c = 0; c < rows[header].size(); ++c)
        columns.insert(rows[header][c].trimmed(), c);
    const auto cell = [&columns](const QStringList& row, const char* caption) {
        const int c = columns.value(QString::fromUtf8(caption), -1);
        return c >= 0 && c < row.size() ? row[c].trimmed() : QString();
    };
    InvoiceList list;
    for (size_t i = header + 1; i < rows.size(); ++i) {
        const QStringList& row = rows[i];
        if (row.contains(kTotalsRow) || (!row.isEmpty() && row.front().trimmed() == kTotalsRow))
            continue; // the totals
        ListedInvoice invoice;
        invoice.code = cell(row, "发票代码");
        const QString digital = cell(row, "数电发票号码");
        invoice.number = digital.isEmpty() ? cell(row, "发票号码") : digital;
        if (invoice.number.isEmpty())
            continue; // a blank row
        if (!digital.isEmpty()) {
            invoice.code.clear();
        } else if (!invoice.code.isEmpty()) {
            invoice.code = keyDigits(invoice.code, 12, 11);
            invoice.number = keyDigits(invoice.number, 8, 1);
        }
        invoice.issueDate = dateOf(cell(row, "开票日期"));
        invoice.sellerTaxnum = cell(row, "销方识别号");
        invoice.sellerName = cell(row, "销方名称");
        invoice.buyerTaxnum = cell(row, "购方识别号");
        invoice.amount = amountOf(cell(row, "金额"));
        invoice.tax = amountOf(cell(row, "税额"));
        invoice.total = amountOf(cell(row, "价税合计"));
        invoice.status = cell(row, "发票状态");
        invoice.risk = cell(row, "发票风险等级");
        invoice.booking = cell(row, "入账状态");
        list.m_invoices.push_back(std::move(invoice));
        if (int(list.m_invoices.size()) > kMaxInvoices)
            return R::failure(QStringLiteral("发票清单超过 %1 张").arg(kMaxInvoices));
    }
    return R::success(std::move(list));
}
