// The workbook is read back with libfreexl, a reader independent of the writer.
#include "sheets/workbook_writer.h"
#include "support/test_support.h"
#include "support/vector_table.h"

#include <QtTest>

#include <algorithm>

#include <freexl.h>

using testing_support::VectorTable;

namespace {

struct Sheet
{
    QString name;
    std::vector<QStringList> rows;
};

// Every sheet's cells as texts; a cell that is not a shared-string text reads "<type N>".
std::vector<Sheet> readBack(const QString& path, QString* error)
{
    std::vector<Sheet> sheets;
    const void* handle = nullptr;
    if (freexl_open(path.toUtf8().constData(), &handle) != FREEXL_OK || !handle) {
        *error = QStringLiteral("freexl_open failed");
        return sheets;
    }
    unsigned int count = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
    for (unsigned short s = 0; s < count; ++s) {
        Sheet sheet;
        const char* name = nullptr;
        freexl_get_worksheet_name(handle, s, &name);
        sheet.name = QString::fromUtf8(name);
        freexl_select_active_worksheet(handle, s);
        unsigned int rows = 0;
        unsigned short cols = 0;
        freexl_worksheet_dimensions(handle, &rows, &cols);
        for (unsigned int r = 0; r < rows; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                freexl_get_cell_value(handle, r, c, &v);
                if (v.type == FREEXL_CELL_SST_TEXT)
                    row << QString::fromUtf8(v.value.text_value);
                else if (v.type == FREEXL_CELL_NULL)
                    row << QString(); // a blank cell: an empty text
                else
                    row << QStringLiteral("<type %1>").arg(v.type);
            }
            sheet.rows.push_back(row);
        }
        sheets.push_back(std::move(sheet));
    }
    freexl_close(handle);
    return sheets;
}

const QStringList kCaptions = {"发票代码", "发票号码", "未税金额", "开票日期",
                               "报销人",   "报销日期", "核验人",   "备注"};

QStringList row(const QString& a, const QString& b = QString())
{
    return {a,
            b,
            QStringLiteral("100.0"),
            QStringLiteral("20210316"),
            QStringLiteral("张三"),
            QStringLiteral("20210320"),
            QStringLiteral("李四"),
            QStringLiteral("None")};
}

// A record walk over the Workbook stream.
struct Record
{
    int offset;
    uint16_t id;
    QByteArray payload;
};

std::vector<Record> records(const QByteArray& stream)
{
    std::vector<Record> out;
    int at = 0;
    while (at + 4 <= stream.size()) {
        const auto id = static_cast<uint16_t>(uchar(stream[at]) | uchar(stream[at + 1]) << 8);
        const int len = uchar(stream[at + 2]) | uchar(stream[at + 3]) << 8;
        if (id == 0 && len == 0)
            break; // padding
        out.push_back({at, id, stream.mid(at + 4, len)});
        at += 4 + len;
    }
    return out;
}

// Reads the shared string table as the format lays it out across SST and
// CONTINUE records. Fails when a string's header is split from its first
// character or a continued UTF-16 run starts with the second half of a pair.
QStringList sstStrings(const std::vector<Record>& recs, QString* error)
{
    QStringList out;
    size_t i = 0;
    while (i < recs.size() && recs[i].id != 0x00FC)
        ++i;
    if (i == recs.size()) {
        *error = QStringLiteral("no SST");
        return out;
    }
    QByteArray p = recs[i].payload;
    int at = 8;
    const auto nextRecord = [&]() {
        ++i;
        if (i >= recs.size() || recs[i].id != 0x003C)
            return false;
        p = recs[i].payload;
        at = 0;
        return true;
    };
    const quint32 unique = uchar(p[4]) | uchar(p[5]) << 8 | uchar(p[6]) << 16;
    for (quint32 k = 0; k < unique; ++k) {
        if (at == p.size() && !nextRecord()) {
            *error = QStringLiteral("table ends early");
            return out;
        }
        if (at + 3 > p.size()) {
            *error = QStringLiteral("header split");
            return out;
        }
        const int cch = uchar(p[at]) | uchar(p[at + 1]) << 8;
        bool wide = p[at + 2] & 1;
        at += 3;
        if (cch > 0 && at + (wide ? 2 : 1) > p.size()) {
            *error = QStringLiteral("first character not with header");
            return out;
        }
        QString text;
        bool continued = false;
        while (text.size() < cch) {
            if (at == p.size()) {
                if (!nextRecord()) {
                    *error = QStringLiteral("string ends early");
                    return out;
                }
                wide = p[at++] & 1;
                continued = true;
            }
            const ushort unit = wide ? ushort(uchar(p[at]) | uchar(p[at + 1]) << 8) : uchar(p[at]);
            if (continued && QChar::isLowSurrogate(unit)) {
                *error = QStringLiteral("surrogate pair split");
                return out;
            }
            continued = false;
            text += QChar(unit);
            at += wide ? 2 : 1;
        }
        out << text;
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<QStringList>)

class TestWorkbookWriter : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void streamStructure_data();
    void streamStructure();
    void recordBoundaries_data();
    void recordBoundaries();
    void longCellCutKeepsPairs_data();
    void longCellCutKeepsPairs();

private:
    void tables(bool withAstral);
};

void TestWorkbookWriter::roundTrip_data()
{
    tables(false);
}

// The cases; libfreexl cannot read characters outside the BMP, so that case
// is checked only by the record walk.
void TestWorkbookWriter::tables(bool withAstral)
{
    QTest::addColumn<std::vector<QStringList>>("rows");

    QTest::newRow("caption row only") << std::vector<QStringList>{};
    QTest::newRow("chinese and plain texts")
        << std::vector<QStringList>{row("033001900211", "12345678"), row("一二三", "abc")};
    QTest::newRow("20-digit number stays text")
        << std::vector<QStringList>{row("12345678901234567890", "00012345")};
    QTest::newRow("empty texts") << std::vector<QStringList>{
        row("", ""), QStringList{"", "", "", "", "", "", "", ""}};

    std::vector<QStringList> crossing; // unique Chinese strings of 100 characters
    for (int i = 0; i < 400; ++i)
        crossing.push_back(row(QString(99, QChar(0x4E00 + i)) + QString::number(i % 10),
                               QStringLiteral("%1").arg(i)));
    QTest::newRow("shared strings across CONTINUE records") << crossing;

    if (withAstral) {
        std::vector<QStringList> astral; // characters outside the BMP near every boundary
        for (int i = 0; i < 300; ++i)
            astral.push_back(row(QString(i % 7, QLatin1Char('a')) + QString(40, QChar(0x4E00 + i)) +
                                 QStringLiteral("𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋") + QString::number(i)));
        QTest::newRow("surrogate pairs across CONTINUE records") << astral;
    }

    std::vector<QStringList> full;
    for (int i = 0; i < 65535; ++i)
        full.push_back(row(QString::number(i), QString::number(i % 97)));
    QTest::newRow("65535 rows fill one sheet") << full;
    full.push_back(row(QStringLiteral("last"), QStringLiteral("row")));
    QTest::newRow("65536 rows spill into date2") << full;
}

void TestWorkbookWriter::roundTrip()
{
    QFETCH(std::vector<QStringList>, rows);
    testing_support::TempFolder folder;
    VectorTable table;
    table.data = rows;
    const QString path = folder.file(QStringLiteral("out.xls"));
    testing_support::writeFile(path, WorkbookWriter::file(kCaptions, table));

    QString error;
    const auto sheets = readBack(path, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const size_t expectedSheets = rows.size() <= 65535 ? 1 : 2;
    QCOMPARE(sheets.size(), expectedSheets);
    size_t next = 0;
    for (size_t s = 0; s < sheets.size(); ++s) {
        QCOMPARE(sheets[s].name, s == 0 ? QStringLiteral("date") : QStringLiteral("date2"));
        QVERIFY(!sheets[s].rows.empty());
        QCOMPARE(sheets[s].rows[0], kCaptions);
        for (size_t r = 1; r < sheets[s].rows.size(); ++r, ++next) {
            if (sheets[s].rows[r] != rows[next])
                QCOMPARE(sheets[s].rows[r], rows[next]);
        }
    }
    QCOMPARE(next, rows.size());
}

void TestWorkbookWriter::streamStructure_data()
{
    tables(true);
}

// What readers rely on and libfreexl forgives: record sizes, sheet offsets,
// exact string counts, and how strings are split across CONTINUE records.
void TestWorkbookWriter::streamStructure()
{
    QFETCH(std::vector<QStringList>, rows);
    VectorTable table;
    table.data = rows;
    const QByteArray stream = WorkbookWriter::workbookStream(kCaptions, table);
    QVERIFY(stream.size() >= 4096);
    const auto recs = records(stream);

    QSet<int> bofOffsets;
    std::vector<uint32_t> sheetOffsets;
    int continues = 0;
    bool afterSst = false;
    uint32_t uniqueCount = 0;
    uint32_t totalCount = 0;
    uint32_t labels = 0;
    for (const Record& r : recs) {
        QVERIFY(r.payload.size() <= 8224);
        if (r.id == 0x0809)
            bofOffsets.insert(r.offset);
        if (r.id == 0x0085) {
            const QByteArray& p = r.payload;
            sheetOffsets.push_back(uchar(p[0]) | uchar(p[1]) << 8 | uchar(p[2]) << 16 |
                                   uint32_t(uchar(p[3])) << 24);
        }
        if (r.id == 0x00FC) {
            afterSst = true;
            const QByteArray& p = r.payload;
            totalCount = uchar(p[0]) | uchar(p[1]) << 8 | uchar(p[2]) << 16;
            uniqueCount = uchar(p[4]) | uchar(p[5]) << 8 | uchar(p[6]) << 16;
        } else if (r.id == 0x003C) {
            QVERIFY(afterSst);
            QVERIFY(!r.payload.isEmpty());
            ++continues;
        } else if (r.id != 0x00FC) {
            afterSst = false;
        }
        if (r.id == 0x00FD) {
            QCOMPARE(r.payload.size(), 10);
            ++labels;
        }
        if (r.id == 0x0201)
            QCOMPARE(r.payload.size(), 6);
    }
    QCOMPARE(totalCount, labels);
    // Each sheet's offset points at its own worksheet's BOF, in order.
    QCOMPARE(sheetOffsets.size(), rows.size() <= 65535 ? size_t(1) : size_t(2));
    uint32_t previous = 0;
    for (uint32_t off : sheetOffsets) {
        QVERIFY(off > previous);
        previous = off;
        const auto at = std::find_if(recs.begin(), recs.end(),
                                     [off](const Record& r) { return r.offset == int(off); });
        QVERIFY(at != recs.end());
        QCOMPARE(at->id, uint16_t(0x0809));
        QCOMPARE(uchar(at->payload[2]) | uchar(at->payload[3]) << 8, 0x0010);
    }
    QCOMPARE(bofOffsets.size(), int(sheetOffsets.size()) + 1); // the globals' BOF too

    QSet<QString> unique;
    for (const QString& c : kCaptions)
        unique.insert(c);
    for (int r = 0; r < table.rows(); ++r)
        for (int c = 0; c < 8; ++c)
            if (!table.text(r, c).isEmpty()) // empty texts are blank cells
                unique.insert(table.text(r, c));
    QCOMPARE(uniqueCount, uint32_t(unique.size()));
    QString error;
    const QStringList strings = sstStrings(recs, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(QSet<QString>(strings.begin(), strings.end()), unique);
    if (QByteArray(QTest::currentDataTag()).contains("CONTINUE"))
        QVERIFY(continues >= 2);
}

// A first string of narrow characters padded so that the record ends `room`
// bytes after it, where the second string's header and characters begin.
void TestWorkbookWriter::recordBoundaries_data()
{
    QTest::addColumn<QString>("next");
    QTest::addColumn<int>("room");
    const QString nexts[] = {QStringLiteral("中文字"), QStringLiteral("𠀋中"),
                             QStringLiteral("中𠀋"), QStringLiteral("ab𠀋c")};
    for (int room = 0; room <= 8; ++room)
        for (const QString& next : nexts)
            QTest::addRow("%s with %d bytes left", qPrintable(next), room) << next << room;
}

void TestWorkbookWriter::recordBoundaries()
{
    QFETCH(QString, next);
    QFETCH(int, room);
    constexpr int kPayload = 8224;
    constexpr int kSstCounts = 8;
    constexpr int kHeader = 3;
    const QString pad(kPayload - kSstCounts - kHeader - room, QLatin1Char('p'));
    VectorTable table;
    table.data = {{next}};
    const auto recs = records(WorkbookWriter::workbookStream({pad}, table));

    const auto sst =
        std::find_if(recs.begin(), recs.end(), [](const Record& r) { return r.id == 0x00FC; });
    QVERIFY(sst != recs.end());
    // The boundary is where the case says: the pad fills the record but `room` bytes.
    QVERIFY(sst->payload.size() >= kPayload - room);
    const int nextBytes = kHeader + 2 * int(next.size());
    QCOMPARE((sst + 1)->id == 0x003C, nextBytes > room);

    QString error;
    QCOMPARE(sstStrings(recs, &error), (QStringList{pad, next}));
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestWorkbookWriter::longCellCutKeepsPairs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    const QString a(32766, QLatin1Char('a'));
    QTest::newRow("pair across the limit") << a + QStringLiteral("𠀋b") << a;
    QTest::newRow("pair before the limit")
        << QString(32765, QLatin1Char('a')) + QStringLiteral("𠀋b")
        << QString(32765, QLatin1Char('a')) + QStringLiteral("𠀋");
    QTest::newRow("no pair") << a + QStringLiteral("bc") << a + QStringLiteral("b");
}

void TestWorkbookWriter::longCellCutKeepsPairs()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    VectorTable table;
    table.data = {{text}};
    const auto recs = records(WorkbookWriter::workbookStream({QStringLiteral("c")}, table));
    QString error;
    const QStringList strings = sstStrings(recs, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(strings.size(), 2);
    QCOMPARE(strings[1].size(), kept.size());
    QCOMPARE(strings[1], kept);
}

QTEST_GUILESS_MAIN(TestWorkbookWriter)
#include "test_workbook_writer.moc"
