#include "sheets/xlsx_writer.h"

#include "ledger/plain_text.h"
#include "platform/file_write.h"
#include "sheets/text_table.h"
#include "sheets/workbook_writer.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <algorithm>
#include <vector>

namespace {

// The package's fixed parts: what a spreadsheet program needs to open a
// workbook of inline-text and number cells, and the two-decimal number
// format (built-in format 2, "0.00") of the amounts as cell style 1.
const char* const kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* const kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kDocumentRelationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

const char* const kStyles =
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "</cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";

// A column's letters: A … Z, AA, AB, …
QByteArray columnName(int column)
{
    QByteArray name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(static_cast<char>('A' + (n - 1) % 26));
    return name;
}

// A plain decimal, as the register shows an amount ("45.0", "-12.50"):
// written as a number. Anything else in an amount column stays text.
bool plainDecimal(const QString& text)
{
    const ushort* c = text.utf16();
    const ushort* end = c + text.size();
    if (c != end && *c == u'-')
        ++c;
    const auto digits = [&c, end] {
        const ushort* start = c;
        while (c != end && *c >= u'0' && *c <= u'9')
            ++c;
        return c - start;
    };
    const auto whole = digits();
    if (whole < 1 || whole > 13)
        return false;
    if (c == end)
        return true;
    if (*c++ != u'.')
        return false;
    const auto fraction = digits();
    return fraction >= 1 && fraction <= 6 && c == end;
}

// Appends UTF-8 text with XML's markup characters escaped; a carriage
// return as a reference, so that a reader's line-end handling keeps it.
void appendEscaped(QByteArray& out, const char* text, int size)
{
    for (int i = 0; i < size; ++i) {
        switch (text[i]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out += text[i];
        }
    }
}

QByteArray escaped(const QString& text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    appendEscaped(out, utf8.constData(), utf8.size());
    return out;
}

bool blankAt(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One text cell. Codes, dates and amounts, plain ASCII, are taken as they
// are; any other text loses what XML cannot hold (controls, U+FFFE, lone
// surrogates). An empty text is a blank cell, as the .xls export writes it.
void appendTextCell(QByteArray& out, const QByteArray& ref, const QString& cell)
{
    const QString text = WorkbookWriter::clipped(cell);
    const ushort* units = text.utf16();
    const bool plain =
        std::all_of(units, units + text.size(), [](ushort u) { return u >= 0x20 && u < 0x7F; });
    const QByteArray utf8 = plain ? text.toLatin1() : plain_text::forXml(text).toUtf8();
    if (utf8.isEmpty())
        return;
    out += "<c r=\"";
    out += ref;
    out += "\" t=\"inlineStr\"><is><t";
    if (blankAt(utf8.front()) || blankAt(utf8.back()))
        out += " xml:space=\"preserve\"";
    out += '>';
    appendEscaped(out, utf8.constData(), utf8.size());
    out += "</t></is></c>";
}

// One worksheet's XML, written to a file a few hundred rows at a time, so
// that no sheet is ever held whole; the ZIP then knows each part's size and
// needs no ZIP64 record for a sheet below 4 GB.
class SheetXml
{
public:
    SheetXml(const QStringList& captions, const TextTable& table)
        : m_captions(captions), m_table(table)
    {
        for (int c = 0; c < std::max(captions.size(), table.columns()); ++c)
            m_columns.push_back(columnName(c));
    }

    // The rows from `first` to before `last`, after the caption row.
    bool write(const QString& path, int first, int last)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        m_buffer = kXmlDeclaration;
        m_buffer += "<worksheet xmlns=\"";
        m_buffer += kMainNamespace;
        m_buffer += "\"><sheetData>";
        row(1, m_captions, nullptr);
        QStringList texts;
        for (int r = first; r < last; ++r) {
            texts.clear();
            for (int c = 0; c < m_table.columns(); ++c)
                texts << m_table.text(r, c);
            row(r - first + 2, texts, &m_table);
            if (m_buffer.size() >= kFlushBytes && !flush(file))
                return false;
        }
        m_buffer += "</sheetData></worksheet>";
        return flush(file) && file.flush();
    }

private:
    static constexpr int kFlushBytes = 1 << 20;

    bool flush(QFile& file)
    {
        const bool written = file.write(m_buffer) == m_buffer.size();
        m_buffer.clear();
        return written;
    }

    void row(int number, const QStringList& texts, const TextTable* amounts)
    {
        const QByteArray n = QByteArray::number(number);
        m_buffer += "<row r=\"";
        m_buffer += n;
        m_buffer += "\">";
        for (int c = 0; c < texts.size(); ++c) {
            const QByteArray ref = m_columns[static_cast<size_t>(c)] + n;
            if (amounts && amounts->amountColumn(c) && plainDecimal(texts[c])) {
                m_buffer += "<c r=\"";
                m_buffer += ref;
                m_buffer += "\" s=\"1\"><v>";
                m_buffer += texts[c].toLatin1();
                m_buffer += "</v></c>";
            } else {
                appendTextCell(m_buffer, ref, texts[c]);
            }
        }
        m_buffer += "</row>";
    }

    const QStringList& m_captions;
    const TextTable& m_table;
    std::vector<QByteArray> m_columns;
    QByteArray m_buffer;
};

QByteArray part(const QByteArray& body)
{
    return kXmlDeclaration + body;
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
    const time_t stamp = created != 0 ? created : QDateTime::currentSecsSinceEpoch();

    // The rows, sheet by sheet: each sheet starts with the caption row.
    const int perSheet = std::max(1, sheetRows - 1);
    const int rows = table.rows();
    QStringList sheets;
    SheetXml sheetXml(captions, table);
    for (int first = 0; sheets.isEmpty() || first < rows; first += perSheet) {
        sheets << scratch.filePath(QStringLiteral("sheet%1.xml").arg(sheets.size() + 1));
        if (!sheetXml.write(sheets.back(), first, std::min(rows, first + perSheet)))
            return failed(QStringLiteral("cannot write the worksheet"));
    }

    QByteArray types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
        "content-types\"><Default Extension=\"rels\" ContentType=\"application/"
        "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml."
        "sheet.main+xml\"/><Override PartName=\"/xl/styles.xml\" ContentType="
        "\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/"
        "vnd.openxmlformats-package.core-properties+xml\"/>";
    QByteArray workbook = QByteArray("<workbook xmlns=\"") + kMainNamespace + "\" xmlns:r=\"" +
                          kDocumentRelationships + "\"><sheets>";
    QByteArray workbookRels = QByteArray("<Relationships xmlns=\"") + kRelationships + "\">";
    for (int s = 0; s < sheets.size(); ++s) {
        const QByteArray n = QByteArray::number(s + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
                 "spreadsheetml.worksheet+xml\"/>";
        workbook += "<sheet name=\"" + escaped(WorkbookWriter::sheetName(s)) + "\" sheetId=\"" + n +
                    "\" r:id=\"rId" + n + "\"/>";
        workbookRels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kDocumentRelationships +
                        "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    }
    types += "</Types>";
    workbook += "</sheets></workbook>";
    workbookRels += "<Relationship Id=\"rIdStyles\" Type=\"" + QByteArray(kDocumentRelationships) +
                    "/styles\" Target=\"styles.xml\"/></Relationships>";
    const QByteArray packageRels =
        QByteArray("<Relationships xmlns=\"") + kRelationships +
        "\"><Relationship Id=\"rId1\" Type=\"" + kDocumentRelationships +
        "/officeDocument\" Target=\"xl/workbook.xml\"/><Relationship Id=\"rId2\" "
        "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
        "core-properties\" Target=\"docProps/core.xml\"/></Relationships>";
    const QByteArray core =
        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
        "core-properties\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dcterms:created "
        "xsi:type=\"dcterms:W3CDTF\">" +
        QDateTime::fromSecsSinceEpoch(stamp, Qt::UTC)
            .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))
            .toLatin1() +
        "</dcterms:created></cp:coreProperties>";
    const std::vector<std::pair<const char*, QByteArray>> parts = {
        {"[Content_Types].xml", part(types)},
        {"_rels/.rels", part(packageRels)},
        {"docProps/core.xml", part(core)},
        {"xl/workbook.xml", part(workbook)},
        {"xl/_rels/workbook.xml.rels", part(workbookRels)},
        {"xl/styles.xml", part(QByteArray("<styleSheet xmlns=\"") + kMainNamespace + "\">" +
                               kStyles + "</styleSheet>")}};

    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(written).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return failed(QStringLiteral("cannot start the workbook"));
    // The sheets are large and repetitive: the fastest deflate level makes
    // them about as small as the default does, in a third of the time.
    const auto add = [z, stamp](const QByteArray& name, zip_source_t* source) {
        const zip_int64_t i =
            source ? zip_file_add(z, name.constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0) {
            zip_source_free(source);
            return false;
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 1);
        zip_file_set_mtime(z, static_cast<zip_uint64_t>(i), stamp, 0);
        return true;
    };
    bool added = true;
    for (const auto& [name, bytes] : parts)
        added = added && add(name, zip_source_buffer(z, bytes.constData(),
                                                     static_cast<zip_uint64_t>(bytes.size()), 0));
    for (int s = 0; s < sheets.size(); ++s)
        added = added && add("xl/worksheets/sheet" + QByteArray::number(s + 1) + ".xml",
                             zip_source_file(z, QFile::encodeName(sheets[s]).constData(), 0, -1));
    if (!added || zip_close(z) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(z));
        zip_discard(z);
        return failed(why);
    }
    return file_write::copy(written, path);
}
