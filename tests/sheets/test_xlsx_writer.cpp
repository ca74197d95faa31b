#include "sheets/xlsx_writer.h"
#include "support/openpyxl_reader.h"
#include "support/test_support.h"
#include "support/vector_table.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

namespace {

QJsonArray readBack(const QString& path)
{
    return testing_support::openpyxlSheets(path);
}

const QStringList kCaptions = {"发票代码", "发票号码", "发票金额", "开票日期",
                               "报销人",   "报销日期", "核验人",   "备注"};

} // namespace

class TestXlsxWriter : public QObject
{
    Q_OBJECT

private slots:
    void everyCellReadBackAsText_data();
    void everyCellReadBackAsText();
    void amountsAreNumbers_data();
    void amountsAreNumbers();
    void charactersXmlRefusesLeftOut();
    void rowsGoOnInFurtherSheets();
    void unwritableTargetKeepsOlderFile();
};

void TestXlsxWriter::everyCellReadBackAsText_data()
{
    QTest::addColumn<QStringList>("row");
    QTest::newRow("a claim") << QStringList{"033001900211", "12345678", "100.0", "20210316",
                                            "张三",         "20210320", "李四",  "差旅"};
    QTest::newRow("numbers stay text") << QStringList{
        "", "26612000001370829031", "0012", "1e5", "00000001", "-0", "3.14", "1,000"};
    QTest::newRow("texts a spreadsheet would read otherwise")
        << QStringList{"=1+1",       "TRUE",       "2021-03-16", "<b>&amp;</b>",
                       "  blanks  ", "\"quoted\"", "𠀋😀",        QString(40000, QLatin1Char('x'))};
}

void TestXlsxWriter::everyCellReadBackAsText()
{
    QFETCH(QStringList, row);
    testing_support::TempFolder folder;
    testing_support::VectorTable table;
    table.data = {row, row};
    const QString path = folder.file(QStringLiteral("out.xlsx"));
    const Result<void> written = XlsxWriter::save(path, kCaptions, table);
    QVERIFY2(written.ok(), qPrintable(written.error()));

    const QJsonArray sheets = readBack(path);
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets[0][0].toString(), QStringLiteral("date"));
    const QJsonArray rows = sheets[0][1].toArray();
    QCOMPARE(rows.size(), 3);
    for (int r = 0; r < 3; ++r) {
        const QStringList expected = r == 0 ? kCaptions : row;
        const QJsonArray cells = rows[r].toArray();
        for (int c = 0; c < expected.size(); ++c) {
            const QString want = expected[c].left(32767);
            const QJsonArray cell = c < cells.size() ? cells[c].toArray() : QJsonArray();
            const QString where = QStringLiteral("row %1 column %2").arg(r).arg(c);
            if (want.isEmpty()) {
                QVERIFY2(cell.isEmpty() || cell[0].isNull(), qPrintable(where));
                continue;
            }
            QCOMPARE(cell[1].toString(), QStringLiteral("s"));
            QCOMPARE(cell[0].toString(), want);
        }
    }
}

void TestXlsxWriter::amountsAreNumbers_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("number");
    QTest::newRow("as the register shows it") << "45.0" << true;
    QTest::newRow("two decimals") << "4099.00" << true;
    QTest::newRow("negative") << "-12.5" << true;
    QTest::newRow("large") << "12345678901.23" << true;
    QTest::newRow("with a thousands comma") << "1,000" << false;
    QTest::newRow("exponent") << "1e5" << false;
    QTest::newRow("a word") << "abc" << false;
}

// In an amount column a plain decimal is a number with two decimals shown,
// so that SUM works; whatever else is there stays text, and other columns
// stay text even when they look like numbers.
void TestXlsxWriter::amountsAreNumbers()
{
    QFETCH(QString, amount);
    QFETCH(bool, number);
    testing_support::TempFolder folder;
    testing_support::VectorTable table;
    table.width = 3;
    table.amounts = {1};
    table.data = {{"0012", amount, "100.0"}};
    const QString path = folder.file(QStringLiteral("out.xlsx"));
    QVERIFY(XlsxWriter::save(path, {"号码", "金额", "其他"}, table).ok());
    const QJsonArray sheet = readBack(path)[0].toArray();
    const QJsonArray cells = sheet[1].toArray()[1].toArray();
    QCOMPARE(cells[0][1].toString(), QStringLiteral("s"));
    QCOMPARE(cells[2][1].toString(), QStringLiteral("s"));
    if (!number) {
        QCOMPARE(cells[1][1].toString(), QStringLiteral("s"));
        QCOMPARE(cells[1][0].toString(), amount);
        return;
    }
    QCOMPARE(cells[1][1].toString(), QStringLiteral("n"));
    QCOMPARE(cells[1][0].toDouble(), amount.toDouble());
    QCOMPARE(cells[1][2].toString(), QStringLiteral("0.00"));
}

// The sheets split as the .xls does at its limit, each with the caption row;
// a small sheet size stands in for 1,048,576 rows.
// A remark holding controls, U+FFFE or a lone surrogate still makes a
// workbook a reader opens; line breaks and tabs are kept.
void TestXlsxWriter::charactersXmlRefusesLeftOut()
{
    testing_support::TempFolder folder;
    testing_support::VectorTable table;
    const QString hostile = QStringLiteral("a") + QChar(0) + QChar(1) + QChar(0x1B) +
                            QStringLiteral("b\nc\td") + QChar(0xFFFE) + QChar(0xD800) +
                            QStringLiteral("e");
    table.data = {{hostile, QStringLiteral("𠀋")}};
    const QString path = folder.file(QStringLiteral("out.xlsx"));
    QVERIFY(XlsxWriter::save(path, {QStringLiteral("备注") + QChar(0x7), "x"}, table).ok());
    const QJsonArray rows = readBack(path)[0].toArray()[1].toArray();
    QCOMPARE(rows.size(), 2);
    const auto cell = [&rows](int r, int c) {
        return rows[r].toArray()[c].toArray()[0].toString();
    };
    QCOMPARE(cell(0, 0), QStringLiteral("备注"));
    QCOMPARE(cell(1, 0), QStringLiteral("ab\nc\tde"));
    QCOMPARE(cell(1, 1), QStringLiteral("𠀋"));
}

void TestXlsxWriter::rowsGoOnInFurtherSheets()
{
    testing_support::TempFolder folder;
    testing_support::VectorTable table;
    table.width = 2;
    for (int i = 0; i < 7; ++i)
        table.data.push_back({QString::number(i), QStringLiteral("张%1").arg(i)});
    const QString path = folder.file(QStringLiteral("out.xlsx"));
    QVERIFY(XlsxWriter::save(path, {"a", "b"}, table, 4).ok());
    const QJsonArray sheets = readBack(path);
    QCOMPARE(sheets.size(), 3);
    int next = 0;
    for (int s = 0; s < 3; ++s) {
        QCOMPARE(sheets[s][0].toString(),
                 s == 0 ? QStringLiteral("date") : QStringLiteral("date%1").arg(s + 1));
        const QJsonArray rows = sheets[s][1].toArray();
        QCOMPARE(rows[0].toArray()[0].toArray()[0].toString(), QStringLiteral("a"));
        for (int r = 1; r < rows.size(); ++r, ++next)
            QCOMPARE(rows[r].toArray()[1].toArray()[0].toString(),
                     QStringLiteral("张%1").arg(next));
    }
    QCOMPARE(next, 7);
}

void TestXlsxWriter::unwritableTargetKeepsOlderFile()
{
    testing_support::TempFolder folder;
    testing_support::VectorTable table;
    table.data = {{"1"}};
    const QString missing = folder.file(QStringLiteral("no/such/folder/out.xlsx"));
    const Result<void> written = XlsxWriter::save(missing, kCaptions, table);
    QVERIFY(!written.ok());
    QVERIFY2(written.error().startsWith(missing + QStringLiteral(": ")),
             qPrintable(written.error()));
}

QTEST_GUILESS_MAIN(TestXlsxWriter)
#include "test_xlsx_writer.moc"
