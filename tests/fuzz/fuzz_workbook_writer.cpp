// The export workbook: random texts in, read back with libfreexl (a reader
// independent of the writer), the same texts out.
#include "fuzz_support.h"
#include "sheets/workbook_writer.h"
#include "support/vector_table.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <freexl.h>

#include <vector>

namespace {

// A cell's text from the input. freexl hands texts out as C strings, so
// U+0000 could not be told apart from the text's end; it is left out.
QString cellText(FuzzedDataProvider& in)
{
    QString text = QString::fromStdString(in.ConsumeRandomLengthString(64));
    text.remove(QChar(0));
    return text;
}

// Every cell of the first sheet as text; freexl refusing any of it breaks a property.
std::vector<QStringList> readBack(const QString& path, int columns)
{
    std::vector<QStringList> rows;
    const void* handle = nullptr;
    const int opened = freexl_open(path.toUtf8().constData(), &handle);
    fuzzing::require(opened == FREEXL_OK && handle, "freexl opens the workbook");
    fuzzing::require(freexl_select_active_worksheet(handle, 0) == FREEXL_OK, "a first sheet");
    unsigned int height = 0;
    unsigned short width = 0;
    freexl_worksheet_dimensions(handle, &height, &width);
    for (unsigned int r = 0; r < height; ++r) {
        QStringList row;
        for (unsigned short c = 0; c < columns && c < width; ++c) {
            FreeXL_CellValue v;
            fuzzing::require(freexl_get_cell_value(handle, r, c, &v) == FREEXL_OK,
                             "each cell reads");
            fuzzing::require(v.type == FREEXL_CELL_SST_TEXT || v.type == FREEXL_CELL_NULL,
                             "a cell is a text or blank");
            row << (v.type == FREEXL_CELL_SST_TEXT ? QString::fromUtf8(v.value.text_value)
                                                   : QString());
        }
        rows.push_back(row);
    }
    freexl_close(handle);
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    testing_support::VectorTable table;
    table.width = in.ConsumeIntegralInRange(1, 8);
    QStringList captions;
    for (int c = 0; c < table.width; ++c)
        captions << cellText(in);
    while (in.remaining_bytes() > 0 && table.data.size() < 64) {
        QStringList row;
        for (int c = 0; c < table.width; ++c)
            row << cellText(in);
        table.data.push_back(row);
    }

    const QString path = fuzzing::scratchFile(QStringLiteral("export.xls"));
    fuzzing::require(WorkbookWriter::save(path, captions, table).ok(), "the workbook is written");
    const std::vector<QStringList> rows = readBack(path, table.width);
    fuzzing::require(rows.size() == table.data.size() + 1, "every row is read back");
    // freexl leaves trailing blank columns out of a sheet's width.
    const auto same = [](const QStringList& read, const QStringList& written) {
        for (int c = 0; c < written.size(); ++c)
            if ((c < read.size() ? read[c] : QString()) != WorkbookWriter::clipped(written[c]))
                return false;
        return true;
    };
    fuzzing::require(same(rows[0], captions), "the captions read back");
    for (size_t r = 0; r < table.data.size(); ++r)
        fuzzing::require(same(rows[r + 1], table.data[r]), "each text reads back");
    return 0;
}
