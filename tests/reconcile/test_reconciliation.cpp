#include "ledger/ledger.h"
#include "reconcile/invoice_list.h"
#include "reconcile/reconciliation.h"
#include "sheets/xlsx_reader.h"
#include "support/invoice_list_files.h"
#include "support/test_support.h"

#include <QProcess>
#include <QtTest>

namespace {

using testing_support::inlined;
using testing_support::ListRow;
using testing_support::number;
using testing_support::text;

const QString kOurs = QStringLiteral("91330106MA2H8K3L7Q");

// The platform's list of the invoices issued to the company in December:
// the header row, five invoices, the totals row. Numbers as texts and as
// numbers, dates in both forms and as a serial day, coded and fully digital.
std::vector<ListRow> listRows()
{
    const auto row = [](const QString& code, const QString& number, const QString& digital,
                        testing_support::ListCell date, testing_support::ListCell amount,
                        testing_support::ListCell tax, testing_support::ListCell total,
                        const QString& status, const QString& booking) {
        return ListRow{text(code),
                       text(number),
                       text(digital),
                       text("91320000000000001A"),
                       inlined("示例销售有限公司"),
                       text(kOurs),
                       date,
                       amount,
                       tax,
                       total,
                       text(status),
                       text("正常"),
                       text(booking)};
    };
    std::vector<ListRow> rows{
        {text("发票代码"), text("发票号码"), text("数电发票号码"), text("销方识别号"),
         text("销方名称"), text("购方识别号"), text("开票日期"), text("金额"), text("税额"),
         text("价税合计"), text("发票状态"), text("发票风险等级"), text("入账状态")},
        // Claimed and booked: nothing to say.
        row("", "", "24322000000489101796", text("2026-12-01"), number("17699.12"),
            number("2300.88"), number("20000"), "正常", "已入账（扣税）"),
        // Received, never claimed.
        row("033001900211", "10000002", "", text("2026-12-02 10:11:12"), text("100.00"),
            text("13.00"), text("113.00"), "正常", "未入账"),
        // Claimed, then reversed by its seller; not booked.
        row("", "", "24322000000489101797", number("46359"), text("500"), text("65"), text("565"),
            "已红冲", "未入账"),
        // Claimed, not yet booked.
        row("", "", "24322000000489101798", text("2026-12-04"), number("1000"), number("130"),
            number("1130.0000000001"), "正常", "未入账"),
        // Voided before anyone claimed it: owed nothing.
        row("", "", "24322000000489101799", text("2026-12-05"), number("10"), number("1.3"),
            number("11.3"), "已作废", "未入账"),
        {text("合计"), text(""), text(""), text(""), text(""), text(""), text(""),
         number("19309.12"), number("2510.18"), number("21819.3")}};
    // Two of another buyer's invoices the list also names: one claimed here
    // (not the company's: claimed, not received), one nobody claimed.
    for (const char* number : {"10000009", "10000010"}) {
        ListRow other = rows[2];
        other[1] = text(QLatin1String(number));
        other[5] = text("91110000000000002B");
        rows.insert(rows.end() - 1, other);
    }
    return rows;
}

// The goods lines' sheet, before the invoices' in the workbook: the list is
// found by its sheet's name.
std::vector<ListRow> goodsRows()
{
    return {{text("数电发票号码"), text("货物或应税劳务名称"), text("税率")},
            {text("24322000000489101796"), text("*信息技术服务*软件"), text("13%")}};
}

} // namespace

class TestReconciliation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listReadInEveryForm_data();
    void listReadInEveryForm();
    void keysTakenForNumbers();
    void notAList_data();
    void notAList();
    void findingsByGroup();
    void groupsAddedUp_data();
    void groupsAddedUp();
    void toolPrintsTheFindings();

private:
    QString write(const QString& name, const QByteArray& bytes) const;
    std::unique_ptr<testing_support::TempFolder> m_folder;
    std::unique_ptr<Ledger> m_ledger;
};

void TestReconciliation::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    m_ledger = std::make_unique<Ledger>(m_folder->file(QStringLiteral("DB/m.db")));
    m_ledger->create();
    // Claimed: the booked one, the reversed one, the unbooked one, and one
    // the list does not know (another buyer's).
    for (const auto& [code, number, date] :
         std::vector<std::tuple<const char*, const char*, const char*>>{
             {"", "24322000000489101796", "20261201"},
             {"", "24322000000489101797", "20261203"},
             {"", "24322000000489101798", "20261204"},
             {"033001900211", "10000009", "20261206"}}) {
        Ledger::Claim c{QString::fromLatin1(code),
                        QString::fromLatin1(number),
                        QStringLiteral("100.00"),
                        QString::fromLatin1(date),
                        QString(),
                        QStringLiteral("张三"),
                        QStringLiteral("20261210"),
                        QString(),
                        QString(),
                        QString()};
        QVERIFY(m_ledger->insertClaimOnce(c).empty());
    }
}

void TestReconciliation::cleanup()
{
    m_ledger.reset();
    m_folder.reset();
}

QString TestReconciliation::write(const QString& name, const QByteArray& bytes) const
{
    const QString path = m_folder->file(name);
    testing_support::writeBytes(path, bytes);
    return path;
}

void TestReconciliation::listReadInEveryForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray workbook =
        testing_support::listWorkbook({{QStringLiteral("信息汇总表"), goodsRows()},
                                       {QStringLiteral("发票基础信息"), listRows()}});
    QTest::newRow("the platform's workbook") << "全量发票查询导出结果.xlsx" << workbook;
    QTest::newRow("a GB18030 CSV") << "清单.csv" << testing_support::listCsv(listRows());
    QTest::newRow("inside a bulk download")
        << "批量下载.zip"
        << testing_support::zipArchive({{"发票/24322000000489101796.pdf", "%PDF-1.7"},
                                        {"全量发票查询导出结果.xlsx", workbook}});
}

// Read by its headers whatever the form: the totals row passed over,
// amounts with two places, dates compact, a fully digital invoice by its
// 数电发票号码 and without a code.
void TestReconciliation::listReadInEveryForm()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const Result<InvoiceList> list = InvoiceList::load(write(name, bytes));
    QVERIFY2(list.ok(), qPrintable(list.error()));
    QStringList got;
    for (const ListedInvoice& i : list->invoices())
        got << QStringList{i.key(), i.issueDate, i.amount, i.tax, i.total, i.status, i.booking}
                   .join('|');
    QCOMPARE(
        got,
        (QStringList{"/24322000000489101796|20261201|17699.12|2300.88|20000.00|正常|已入账（扣税）",
                     "033001900211/10000002|20261202|100.00|13.00|113.00|正常|未入账",
                     "/24322000000489101797|20261203|500.00|65.00|565.00|已红冲|未入账",
                     "/24322000000489101798|20261204|1000.00|130.00|1130.00|正常|未入账",
                     "/24322000000489101799|20261205|10.00|1.30|11.30|已作废|未入账",
                     "033001900211/10000009|20261202|100.00|13.00|113.00|正常|未入账",
                     "033001900211/10000010|20261202|100.00|13.00|113.00|正常|未入账"}));
    QCOMPARE(list->invoices().front().sellerName, QStringLiteral("示例销售有限公司"));
    QCOMPARE(list->invoices().front().buyerTaxnum, kOurs);
    QCOMPARE(list->invoices().back().buyerTaxnum, QStringLiteral("91110000000000002B"));
}

// A list a spreadsheet program saved with its codes and numbers as numbers:
// the zeros they lost are put back.
void TestReconciliation::keysTakenForNumbers()
{
    const std::vector<ListRow> rows{
        {text("发票代码"), text("发票号码"), text("开票日期"), text("价税合计")},
        {number("33001900211"), number("1234"), text("2026-12-01"), number("113")},
        {text("3300194130"), number("87654321"), text("2026-12-01"), number("1")},
        {text(""), text("24322000000489101796"), text("2026-12-01"), number("1")}};
    const Result<InvoiceList> list = InvoiceList::read(
        QStringLiteral("清单.xlsx"), testing_support::listWorkbook({{"Sheet1", rows}}));
    QVERIFY2(list.ok(), qPrintable(list.error()));
    QStringList keys;
    for (const ListedInvoice& i : list->invoices())
        keys << i.key();
    QCOMPARE(keys, (QStringList{"033001900211/00001234", "3300194130/87654321",
                                "/24322000000489101796"}));
}

void TestReconciliation::notAList_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("failure");
    QTest::newRow("no invoice number column") << "a.csv" << QByteArray("名称,金额\r\nx,1\r\n")
                                              << "不是发票清单：没有“发票号码”或“数电发票号码”列";
    QTest::newRow("a download without a list")
        << "b.zip" << testing_support::zipArchive({{"a.pdf", "%PDF-1.7"}})
        << "ZIP 文件中没有发票清单（.xlsx 或 .csv）";
    QByteArray deep = "<?xml version=\"1.0\"?><workbook>";
    for (int i = 0; i < 40; ++i)
        deep += "<a>";
    QTest::newRow("a workbook nested too deep")
        << "c.xlsx"
        << testing_support::zipArchive(
               {{"xl/workbook.xml", deep}, {"xl/_rels/workbook.xml.rels", "<Relationships/>"}})
        << "发票清单无法读取：XML 嵌套过深";
    QTest::newRow("a broken workbook")
        << "d.xlsx" << QByteArray("PK\x03\x04 broken") << "发票清单无法读取：不是 xlsx 工作簿";
}

void TestReconciliation::notAList()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, failure);
    const Result<InvoiceList> list = InvoiceList::load(write(name, bytes));
    QVERIFY(!list.ok());
    QCOMPARE(list.error(), failure);
}

// Each finding in its group: received and not claimed (not the voided
// one), claimed and not received, claimed and reversed, claimed and not
// booked; in the period only.
void TestReconciliation::findingsByGroup()
{
    const Result<InvoiceList> list =
        InvoiceList::read(QStringLiteral("清单.csv"), testing_support::listCsv(listRows()));
    QVERIFY(list.ok());
    const auto words = [this, &list](const QString& from, const QString& to) {
        QStringList got;
        for (const Reconciliation::Finding& f :
             Reconciliation::of(*list, *m_ledger, from, to, kOurs))
            got << Reconciliation::groupWord(f.group) + ' ' + f.code + '/' + f.number + ' ' +
                       f.amount + ' ' + f.claimant;
        return got;
    };
    QCOMPARE(words(QString(), QString()),
             (QStringList{"已收未报 033001900211/10000002 113.00 ",
                          "已报未收 033001900211/10000009 100.00 张三",
                          "状态异常 /24322000000489101797 565.00 张三",
                          "未入账 /24322000000489101797 565.00 张三",
                          "未入账 /24322000000489101798 1130.00 张三"}));
    QCOMPARE(words("20261201", "20261202"),
             (QStringList{"已收未报 033001900211/10000002 113.00 "}));
}

void TestReconciliation::groupsAddedUp_data()
{
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QString>("said");
    QTest::newRow("to the cent") << QStringList{"113.00", "0.5", "20000"}
                                 << "已收未报 3 张，价税合计 20113.50 元";
    QTest::newRow("a reversal's negative total")
        << QStringList{"565.00", "-565.00", "-0.01"} << "已收未报 3 张，价税合计 -0.01 元";
    QTest::newRow("amounts that are none")
        << QStringList{"1.00", "", "abc", "1.005", "1e3", "12345678901234.00", "１.00"}
        << "已收未报 7 张，价税合计 1.00 元，6 张金额未知";
}

// A group's count and sums, exact in cents, whatever amounts it holds.
void TestReconciliation::groupsAddedUp()
{
    QFETCH(QStringList, amounts);
    QFETCH(QString, said);
    std::vector<Reconciliation::Finding> findings;
    for (const QString& a : amounts) {
        Reconciliation::Finding f{};
        f.group = Reconciliation::Group::ReceivedNotClaimed;
        f.amount = a;
        f.tax = QStringLiteral("0.13");
        findings.push_back(f);
    }
    const auto totals = Reconciliation::totals(findings);
    QCOMPARE(Reconciliation::totalsText(Reconciliation::Group::ReceivedNotClaimed, totals[0]),
             said);
    QCOMPARE(totals[0].taxCents, qint64(13 * amounts.size()));
    QCOMPARE(totals[1].count, qint64(0));
}

// kovira-reconcile prints the same findings and says by its exit status
// that there are some.
void TestReconciliation::toolPrintsTheFindings()
{
    const QString path = write(QStringLiteral("全量发票查询导出结果.xlsx"),
                               testing_support::listWorkbook({{"发票基础信息", listRows()}}));
    m_ledger.reset();
    // The company the working folder's settings name.
    QDir(m_folder->path()).mkpath(QStringLiteral("config"));
    testing_support::writeBytes(m_folder->file(QStringLiteral("config/user.ini")),
                                "[Info]\r\ncorpname=示例\r\ntaxnum=" + kOurs.toUtf8() + "\r\n");
    QProcess tool;
    tool.setWorkingDirectory(m_folder->path());
    tool.start(QStringLiteral(KOVIRA_RECONCILE), {QStringLiteral("DB/m.db"), path});
    QVERIFY(tool.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(tool.exitCode(), 1);
    QCOMPARE(lines, (QStringList{"已收未报 033001900211 10000002 113.00",
                                 "已报未收 033001900211 10000009 100.00",
                                 "状态异常 - 24322000000489101797 565.00",
                                 "未入账 - 24322000000489101797 565.00",
                                 "未入账 - 24322000000489101798 1130.00",
                                 "共 5 条：已收未报 1，已报未收 1，状态异常 1，未入账 2"}));
    tool.start(QStringLiteral(KOVIRA_RECONCILE),
               {QStringLiteral("DB/m.db"), m_folder->file(QStringLiteral("none.xlsx"))});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 2);
}

QTEST_GUILESS_MAIN(TestReconciliation)
#include "test_reconciliation.moc"
