#include "sheets/xlsx_writer.h"

#include "ledger/plain_text.h"
#include "platform/file_write.h"
#include "sheets/text_table.h"
#include "sheets/workbook_writer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <optional>

namespace {

// Closes the workbook, writing it, unless that was done already.
class Workbook
{
public:
    Workbook(const QByteArray& path, const QByteArray& scratch)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE; // rows go to disk as they are written
        m_scratch = scratch;
        options.tmpdir = m_scratch.data();
        m_workbook = workbook_new_opt(path.constData(), &options);
    }
    ~Workbook()
    {
        if (m_workbook)
            workbook_close(m_workbook);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_workbook* get() const { return m_workbook; }
    lxw_error close()
    {
        const lxw_error error = workbook_close(m_workbook);
        m_workbook = nullptr;
        return error;
    }

private:
    QByteArray m_scratch;
    lxw_workbook* m_workbook = nullptr;
};

// A plain decimal, as the register shows an amount ("45.0", "-12.50"):
// written as a number. Anything else in an amount column stays text.
std::optional<double> amountValue(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^-?[0-9]{1,13}(\\.[0-9]{1,6})?$"));
    if (!plain.match(text).hasMatch())
        return std::nullopt;
    return text.toDouble();
}

// `amounts`, where given, tells the amount columns and `money` their format.
bool writeRow(lxw_worksheet* sheet, lxw_row_t row, const QStringList& texts,
              const TextTable* amounts = nullptr, lxw_format* money = nullptr)
{
    for (int c = 0; c < texts.size(); ++c) {
        const QString text = plain_text::forXml(WorkbookWriter::clipped(texts[c]));
        if (text.isEmpty())
            continue; // a blank cell, as the .xls export writes it
        const auto column = static_cast<lxw_col_t>(c);
        const std::optional<double> number =
            amounts && amounts->amountColumn(c) ? amountValue(text) : std::nullopt;
        const lxw_error error =
            number ? worksheet_write_number(sheet, row, column, *number, money)
                   : worksheet_write_string(sheet, row, column, text.toUtf8().constData(), nullptr);
        if (error != LXW_NO_ERROR)
            return false;
    }
    return true;
}

} // namespace

Result<void> XlsxWriter::save(const QString& path, const QStringList& captions,
                              const TextTable& table, int sheetRows, time_t created)
{
    const auto failed = [&path](const QString& why) {
        return Result<void>::failure(path + QStringLiteral(": ") + why);
    };
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        return failed(QStringLiteral("cannot make a temporary folder"));
    const QString written = scratch.filePath(QStringLiteral("export.xlsx"));
    {
        Workbook workbook(QFile::encodeName(written), QFile::encodeName(scratch.path()));
        if (!workbook.get())
            return failed(QStringLiteral("cannot start the workbook"));
        if (created != 0) {
            lxw_doc_properties properties{};
            properties.created = created;
            workbook_set_properties(workbook.get(), &properties);
        }
        lxw_format* money = workbook_add_format(workbook.get());
        format_set_num_format(money, "0.00");
        const int perSheet = std::max(1, sheetRows - 1);
        const int rows = table.rows();
        for (int sheet = 0, first = 0; sheet == 0 || first < rows; ++sheet, first += perSheet) {
            lxw_worksheet* ws = workbook_add_worksheet(
                workbook.get(), WorkbookWriter::sheetName(sheet).toUtf8().constData());
            if (!ws || !writeRow(ws, 0, captions))
                return failed(QStringLiteral("cannot write the worksheet"));
            const int last = std::min(rows, first + perSheet);
            QStringList texts;
            for (int r = first; r < last; ++r) {
                texts.clear();
                for (int c = 0; c < table.columns(); ++c)
                    texts << table.text(r, c);
                if (!writeRow(ws, static_cast<lxw_row_t>(r - first + 1), texts, &table, money))
                    return failed(QStringLiteral("cannot write the worksheet"));
            }
        }
        if (const lxw_error error = workbook.close(); error != LXW_NO_ERROR)
            return failed(QString::fromUtf8(lxw_strerror(error)));
    }
    QFile file(written);
    if (!file.open(QIODevice::ReadOnly))
        return failed(file.errorString());
    return file_write::save(path, file.readAll());
}
