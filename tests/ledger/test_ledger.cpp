#include "ledger/display_rule.h"
#include "ledger/ledger.h"
#include "ledger/ledger_error.h"
#include "ledger/pg_connection.h"
#include "ledger/schema.h"
#include "platform/operator_identity.h"
#include "reconcile/reconciliation.h"
#include "support/postgres_cluster.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QtTest>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

Ledger::Claim claim(const QString& code, const QString& number)
{
    return {code,
            number,
            QStringLiteral("100.00"),
            QStringLiteral("20210316"),
            QStringLiteral("12345678901234567890"),
            QStringLiteral("张三"),
            QStringLiteral("20210320"),
            QStringLiteral("李四"),
            QStringLiteral("差旅"),
            QString()};
}

Ledger::SearchCriteria everything()
{
    return {{}, {}, {}, {}, "20000101", "20991231", "20000101", "20991231"};
}

// Runs one statement on the ledger file outside the Ledger class.
void rawExec(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// FpMain as every copy of the program makes it, written out here so that a
// changed statement in the code fails this test.
const char* const kMainTable =
    "CREATE TABLE FpMain(id integer PRIMARY KEY AUTOINCREMENT,data1 varchar,fptype "
    "varchar,fpcode varchar,fpnum varchar,ttamount float ,kpdate varchar ,chkcode varchar "
    ",unknownchkcode varchar,claimant varchar,claimdate varchar ,chker varchar ,chkdate "
    "date ,remark varchar )";

QString schemaOf(const QString& path, const char* name = "FpMain")
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select sql from sqlite_master where name=?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    QString sql;
    if (sqlite3_step(st) == SQLITE_ROW)
        sql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return sql;
}

} // namespace

// The same cases against the SQLite file and against a PostgreSQL server;
// the file's own behaviour (schema text, file checks) only against the file.
class TestLedger : public QObject
{
    Q_OBJECT

public:
    explicit TestLedger(QString serverUrl = QString()) : m_serverUrl(std::move(serverUrl)) {}

private slots:
    void init();
    void cleanup();

    void createMakesFolderAndExactSchema();
    void amountAffinity_data();
    void amountAffinity();
    void findIsExactAndCaseSensitive_data();
    void findIsExactAndCaseSensitive();
    void findClaimDateReturnsStoredDate();
    void searchPatterns_data();
    void searchPatterns();
    void searchNullNeverMatches();
    void searchBoundsAreInclusiveText_data();
    void searchBoundsAreInclusiveText();
    void searchKeepsInsertionOrder();
    void hostileTextStoredAsTyped_data();
    void hostileTextStoredAsTyped();
    void missingFileFails();
    void occupies_data();
    void occupies();
    void verify_data();
    void verify();
    void needsCreating();
    void olderRegisterClimbsTheLadder();
    void originalKeptWithItsClaim();
    void originalSizeBound_data();
    void originalSizeBound();
    void originalOfTheCurrentClaim();
    void keptFilesBoundToTheirClaims();
    void batchIsAllOrNone_data();
    void batchIsAllOrNone();
    void revokeCorrectAndTheLog();
    void revokeNeedsAReasonAndAClaim();
    void lastNamesOfThisUser();
    void knownNamesEachOnce();
    void summaryGroups_data();
    void summaryGroups();
    void costBookedSearchedAndSummed();
    void doubtsKeptAndRevocationKeepsBooking();
    void followUpListsWhatToRecover();
    void costCorrectionLogged();
    void missingPaidSupplied();
    void claimNumbersAndCheckStates();
    void recheckKeepsAnswersAndLogsChanges();
    void listKeptReplacedAndFlagged();
    void mailsTakenByFolder();
    void backupStoppedLeavesNothing();
    void interruptedWriteIsRolledBack();
    void changedOriginalRefused();
    void invoiceIndexUniqueWhereRowsAllow();
    void searchFurtherCriteria_data();
    void searchFurtherCriteria();

private:
    bool onServer() const { return !m_serverUrl.isEmpty(); }
    // The first row a statement reads, on whichever store the ledger is.
    std::vector<QString> firstRow(const char* sql) const;
    void execute(const char* sql) const;

    QString m_serverUrl;
    std::unique_ptr<testing_support::TempFolder> m_folder;
    std::unique_ptr<Ledger> m_ledger;
};

void TestLedger::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    if (onServer()) {
        PgConnection(m_serverUrl, 5).exec("drop table if exists FpMain");
        for (const char* table : {"FpFile", "FpRevoked", "FpLog", "FpClaimInfo", "FpClaimNo",
                                  "FpRecheck", "FpListImport", "FpListed", "FpMailTaken"})
            PgConnection(m_serverUrl, 5)
                .exec(QStringLiteral("drop table if exists %1 cascade")
                          .arg(table)
                          .toLatin1()
                          .constData());
        m_ledger = std::make_unique<Ledger>(
            Ledger::onServer(m_serverUrl, 5, 10, &testing_support::fixedNow));
    } else {
        m_ledger = std::make_unique<Ledger>(m_folder->file(QStringLiteral("DB/m.db")),
                                            &testing_support::fixedNow);
    }
    m_ledger->create();
}

void TestLedger::cleanup()
{
    m_ledger.reset();
    m_folder.reset();
}

std::vector<QString> TestLedger::firstRow(const char* sql) const
{
    if (onServer()) {
        const auto rows = PgConnection(m_serverUrl, 5).exec(sql);
        return rows.empty() ? std::vector<QString>() : rows.front();
    }
    sqlite3* db = nullptr;
    sqlite3_open(m_ledger->path().toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    std::vector<QString> row;
    if (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            row.push_back(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return row;
}

void TestLedger::execute(const char* sql) const
{
    if (onServer())
        PgConnection(m_serverUrl, 5).exec(sql);
    else
        rawExec(m_ledger->path(), sql);
}

void TestLedger::createMakesFolderAndExactSchema()
{
    if (onServer())
        QSKIP("the file ledger only");
    QVERIFY(QFileInfo(m_ledger->path()).isFile());
    // SQLite keeps the statement as given, with only its first two keywords upper-cased.
    QCOMPARE(schemaOf(m_ledger->path()), QString::fromUtf8(kMainTable));
    QCOMPARE(firstRow("pragma user_version"),
             std::vector<QString>{QString::number(schema::kLatest)});
    QVERIFY(m_ledger->search(everything()).empty());

    // Both finds are index look-ups.
    sqlite3* db = nullptr;
    sqlite3_open(m_ledger->path().toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "explain query plan select claimdate from FpMain where fpcode=? and fpnum=?",
                       -1, &st, nullptr);
    QString plan;
    while (sqlite3_step(st) == SQLITE_ROW)
        plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    QVERIFY2(plan.contains(QStringLiteral("INDEX FpMain_invoice")), qPrintable(plan));
}

void TestLedger::amountAffinity_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole") << "100" << int(StoredValue::Kind::Real) << "100.0";
    QTest::newRow("two decimals") << "100.00" << int(StoredValue::Kind::Real) << "100.0";
    QTest::newRow("fraction") << "12.50" << int(StoredValue::Kind::Real) << "12.5";
    QTest::newRow("exponent") << "1e16" << int(StoredValue::Kind::Real) << "1e+16";
    QTest::newRow("empty") << "" << int(StoredValue::Kind::Text) << "";
    QTest::newRow("letters") << "abc" << int(StoredValue::Kind::Text) << "abc";
    QTest::newRow("comma") << "1,000" << int(StoredValue::Kind::Text) << "1,000";
}

void TestLedger::amountAffinity()
{
    QFETCH(QString, amount);
    QFETCH(int, kind);
    QFETCH(QString, shown);
    Ledger::Claim c = claim("3300", "0001");
    c.ttamount = amount;
    m_ledger->insertClaim(c);
    const auto rows = m_ledger->search(everything());
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(int(rows[0][2].kind), kind);
    QCOMPARE(display::text(rows[0][2], display::NullAs::None), shown);
}

void TestLedger::findIsExactAndCaseSensitive_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("found");
    QTest::newRow("same") << "A033001"
                          << "0012" << true;
    QTest::newRow("other case") << "a033001"
                                << "0012" << false;
    QTest::newRow("prefix") << "A03300"
                            << "0012" << false;
    QTest::newRow("leading zero lost") << "A033001"
                                       << "12" << false;
    QTest::newRow("trailing blank") << "A033001 "
                                    << "0012" << false;
    QTest::newRow("wildcard is literal") << "A0330%"
                                         << "0012" << false;
}

void TestLedger::findIsExactAndCaseSensitive()
{
    QFETCH(QString, code);
    QFETCH(QString, number);
    QFETCH(bool, found);
    m_ledger->insertClaim(claim("A033001", "0012"));
    const auto rows = m_ledger->findClaimByInvoice(code, number);
    QCOMPARE(!rows.empty(), found);
    if (found) {
        QCOMPARE(rows[0].claimant.text, QStringLiteral("张三"));
        QCOMPARE(rows[0].claimdate.text, QStringLiteral("20210320"));
        QCOMPARE(rows[0].chker.text, QStringLiteral("李四"));
        QCOMPARE(rows[0].remark.text, QStringLiteral("差旅"));
    }
    QCOMPARE(!m_ledger->findClaimDate(code, number).empty(), found);
}

void TestLedger::findClaimDateReturnsStoredDate()
{
    Ledger::Claim c = claim("1", "2");
    c.claimdate = QStringLiteral("2021031x");
    m_ledger->insertClaim(c);
    const auto dates = m_ledger->findClaimDate("1", "2");
    QCOMPARE(dates.size(), size_t(1));
    QCOMPARE(dates[0].text, QStringLiteral("2021031x"));
}

void TestLedger::searchPatterns_data()
{
    QTest::addColumn<QString>("field"); // which criterion
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<bool>("match");
    // The stored claim: code "033ABC001", number "12_45", claimant "张三",
    // checker "Li Si Ü". LIKE as SQLite has it: no escape character, only
    // ASCII letters fold.
    QTest::newRow("empty matches") << "code"
                                   << "" << true;
    QTest::newRow("contains") << "code"
                              << "ABC" << true;
    QTest::newRow("ascii case folded") << "code"
                                       << "abc" << true;
    QTest::newRow("not contained") << "code"
                                   << "XYZ" << false;
    QTest::newRow("percent wildcard") << "code"
                                      << "3%1" << true;
    QTest::newRow("underscore wildcard") << "number"
                                         << "2_4" << true;
    QTest::newRow("underscore one char") << "number"
                                         << "1___4" << false;
    QTest::newRow("chinese contains") << "claimant"
                                      << "三" << true;
    QTest::newRow("chinese other") << "claimant"
                                   << "四" << false;
    QTest::newRow("checker case") << "checker"
                                  << "li s" << true;
    QTest::newRow("quote in criterion") << "checker"
                                        << "'" << false;
    QTest::newRow("backslash is literal") << "code"
                                          << "\\A" << false;
    QTest::newRow("backslash before a wildcard") << "number"
                                                 << "2\\_4" << false;
    QTest::newRow("non-ASCII same case") << "checker"
                                         << "Ü" << true;
    QTest::newRow("non-ASCII never folded") << "checker"
                                            << "ü" << false;
}

void TestLedger::searchPatterns()
{
    QFETCH(QString, field);
    QFETCH(QString, criterion);
    QFETCH(bool, match);
    Ledger::Claim c = claim("033ABC001", "12_45");
    c.chker = QStringLiteral("Li Si Ü");
    m_ledger->insertClaim(c);
    Ledger::SearchCriteria s = everything();
    if (field == "code")
        s.code = criterion;
    else if (field == "number")
        s.number = criterion;
    else if (field == "claimant")
        s.claimant = criterion;
    else
        s.checker = criterion;
    QCOMPARE(m_ledger->search(s).size(), size_t(match ? 1 : 0));
}

void TestLedger::searchNullNeverMatches()
{
    m_ledger->insertClaim(claim("1", "1"));
    const char* const withNull = "insert into FpMain(fpcode,fpnum,kpdate,claimdate,chker,claimant) "
                                 "values('2','2','20210101','20210101','x',NULL)";
    if (onServer())
        PgConnection(m_serverUrl, 5).exec(withNull);
    else
        rawExec(m_ledger->path(), withNull);
    const auto rows = m_ledger->search(everything());
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0][0].text, QStringLiteral("1"));
}

void TestLedger::searchBoundsAreInclusiveText_data()
{
    QTest::addColumn<QString>("kpdate");
    QTest::addColumn<bool>("match");
    // Issue dates between 20200101 and 20211231.
    QTest::newRow("on lower bound") << "20200101" << true;
    QTest::newRow("on upper bound") << "20211231" << true;
    QTest::newRow("day before") << "20191231" << false;
    QTest::newRow("day after") << "20220101" << false;
    QTest::newRow("text compare: longer") << "202112310" << false;
    QTest::newRow("text compare: letters") << "2021abcd" << false;
    QTest::newRow("text compare: dashes") << "2021-1-1" << true;
    // By code point: a full-width digit sorts after every ASCII one.
    QTest::newRow("text compare: full-width digits") << QStringLiteral("2021１２３０") << false;
}

void TestLedger::searchBoundsAreInclusiveText()
{
    QFETCH(QString, kpdate);
    QFETCH(bool, match);
    Ledger::Claim c = claim("1", "1");
    c.kpdate = kpdate;
    m_ledger->insertClaim(c);
    Ledger::SearchCriteria s = everything();
    s.issueFrom = QStringLiteral("20200101");
    s.issueTo = QStringLiteral("20211231");
    QCOMPARE(m_ledger->search(s).size(), size_t(match ? 1 : 0));
    // The same bounds on the claim date.
    s = everything();
    s.claimFrom = QStringLiteral("20210320");
    s.claimTo = QStringLiteral("20210320");
    QCOMPARE(m_ledger->search(s).size(), size_t(1));
}

void TestLedger::searchKeepsInsertionOrder()
{
    for (const char* code : {"3", "1", "2"})
        m_ledger->insertClaim(claim(QString::fromLatin1(code), "9"));
    const auto rows = m_ledger->search(everything());
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[0][0].text + rows[1][0].text + rows[2][0].text, QStringLiteral("312"));
}

void TestLedger::hostileTextStoredAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quote") << "O'Brien";
    QTest::newRow("injection") << "'); drop table FpMain; --";
    QTest::newRow("double quote and percent") << "\"50%\"";
    QTest::newRow("blanks kept") << "  a  ";
    QTest::newRow("non-BMP") << QStringLiteral("𠀋备注");
}

void TestLedger::hostileTextStoredAsTyped()
{
    QFETCH(QString, text);
    Ledger::Claim c = claim(text, text);
    c.remark = text;
    c.claimant = text;
    m_ledger->insertClaim(c);
    const auto rows = m_ledger->findClaimByInvoice(text, text);
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].remark.text, text);
    QCOMPARE(rows[0].claimant.text, text);
    QCOMPARE(m_ledger->search(everything()).size(), size_t(1));
}

void TestLedger::missingFileFails()
{
    if (onServer())
        QSKIP("the file ledger only");
    Ledger missing(m_folder->file(QStringLiteral("DB/other.db")));
    QVERIFY_EXCEPTION_THROWN(missing.findClaimDate("1", "2"), LedgerError);
    QVERIFY(!QFileInfo::exists(missing.path()));
    try {
        missing.insertClaim(claim("1", "2"));
        QFAIL("no error");
    } catch (const LedgerError& e) {
        QVERIFY(e.noticeText().startsWith(QStringLiteral("数据库操作失败：")));
        QVERIFY(e.message().contains(QStringLiteral("unable to open")));
    }
}

void TestLedger::occupies_data()
{
    QTest::addColumn<QString>("target"); // relative to the temporary folder
    QTest::addColumn<bool>("occupied");
    QTest::newRow("the ledger") << "DB/m.db" << true;
    QTest::newRow("through a dot folder") << "DB/./m.db" << true;
    QTest::newRow("through a symbolic link") << "link.db" << true;
    QTest::newRow("its journal") << "DB/m.db-journal" << true;
    QTest::newRow("its write-ahead log") << "DB/m.db-wal" << true;
    QTest::newRow("another file beside it") << "DB/m.db.bak" << false;
    QTest::newRow("a file elsewhere") << "m.db" << false;
    QTest::newRow("a folder that does not exist") << "none/m.db" << false;
}

void TestLedger::occupies()
{
    if (onServer())
        QSKIP("the file ledger only");
    QFETCH(QString, target);
    QFETCH(bool, occupied);
    QVERIFY(QFile::link(m_ledger->path(), m_folder->file(QStringLiteral("link.db"))));
    QCOMPARE(m_ledger->occupies(m_folder->file(target)), occupied);
}

void TestLedger::verify_data()
{
    QTest::addColumn<QByteArray>("content"); // replaces the ledger file; empty: a sound ledger
    QTest::addColumn<QString>("message");    // in the error; empty: no error
    QTest::newRow("sound") << QByteArray() << QString();
    QTest::newRow("not a database")
        << QByteArray("hello, this is no database at all") << "file is not a database";
    QTest::newRow("zero bytes") << QByteArray("\0", 0) << "no such table: FpMain";
}

void TestLedger::verify()
{
    if (onServer())
        QSKIP("the file ledger only");
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    if (!message.isEmpty()) {
        QVERIFY(QFile::remove(m_ledger->path()));
        testing_support::writeFile(m_ledger->path(), content);
    }
    try {
        m_ledger->verify();
        QVERIFY2(message.isEmpty(), "no error");
    } catch (const LedgerError& e) {
        QVERIFY2(e.message().contains(message) && !message.isEmpty(), qPrintable(e.message()));
    }
}

void TestLedger::needsCreating()
{
    if (onServer())
        QSKIP("the file ledger only");
    QVERIFY(!m_ledger->needsCreating());
    Ledger missing(m_folder->file(QStringLiteral("DB/other.db")));
    QVERIFY(missing.needsCreating());
    testing_support::writeFile(missing.path(), QByteArray());
    QVERIFY(missing.needsCreating()); // 0 bytes hold no data
    missing.create();
    QVERIFY(!missing.needsCreating());
    QVERIFY(missing.search(everything()).empty());
}

// The file goes in with its claim, in the same write, and comes back byte
// for byte; a ledger from before files were kept gains the table. A claim
// refused as a duplicate stores no file either.
void TestLedger::originalKeptWithItsClaim()
{
    QByteArray bytes("%PDF-1.7\n");
    for (int i = 0; i < 256; ++i)
        bytes += char(i); // every byte value, NUL included
    const Ledger::OriginalFile original{QStringLiteral("发票 2024.pdf"), bytes};

    QVERIFY(!m_ledger->findOriginal(QString(), QStringLiteral("24322000000489101796")));
    QVERIFY(m_ledger->insertClaimOnce(claim(QString(), "24322000000489101796"), &original).empty());
    const auto kept = m_ledger->findOriginal(QString(), QStringLiteral("24322000000489101796"));
    QVERIFY(kept);
    QCOMPARE(kept->name, original.name);
    QCOMPARE(kept->bytes, bytes);
    QCOMPARE(
        original.sha256(),
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));

    const Ledger::OriginalFile other{QStringLiteral("again.pdf"), QByteArray("other")};
    QCOMPARE(m_ledger->insertClaimOnce(claim(QString(), "24322000000489101796"), &other).size(),
             size_t(1));
    QCOMPARE(m_ledger->findOriginal(QString(), QStringLiteral("24322000000489101796"))->name,
             original.name);
    QVERIFY(!m_ledger->findOriginal(QStringLiteral("033001"), QStringLiteral("1")));

    if (onServer())
        return;
    // The stored row names size and hash, and FpMain is as it was.
    sqlite3* db = nullptr;
    sqlite3_open(m_ledger->path().toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select size, sha256, added from FpFile", -1, &st, nullptr);
    QCOMPARE(sqlite3_step(st), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int64(st, 0), qint64(bytes.size()));
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
             original.sha256());
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))),
             QStringLiteral("2026-11-20 09:30:05")); // the register's clock
    QCOMPARE(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
    QCOMPARE(schemaOf(m_ledger->path()), QString::fromUtf8(kMainTable));
}

void TestLedger::olderRegisterClimbsTheLadder()
{
    // A register as the first copies of the program left it: FpMain alone,
    // no version recorded.
    for (const char* table : {"FpFile", "FpRevoked", "FpLog", "FpClaimInfo", "FpClaimNo",
                              "FpRecheck", "FpListImport", "FpListed", "FpMailTaken"})
        execute(QString::fromLatin1(onServer() ? "drop table %1 cascade" : "drop table %1")
                    .arg(QLatin1String(table))
                    .toUtf8()
                    .constData());
    if (onServer())
        execute("drop table KoviraSchema");
    else
        execute("pragma user_version = 0");
    m_ledger->open(); // what a start does
    if (onServer())
        QCOMPARE(firstRow("select version from KoviraSchema"),
                 std::vector<QString>{QString::number(schema::kLatest)});
    else
        QCOMPARE(firstRow("pragma user_version"),
                 std::vector<QString>{QString::number(schema::kLatest)});
    // Every side table is there; FpMain is as it was.
    const Ledger::OriginalFile original{QStringLiteral("a.pdf"), QByteArray("%PDF-1.4")};
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "2"), &original).empty());
    QCOMPARE(m_ledger->findOriginal("033001", "2")->bytes, original.bytes);
    QCOMPARE(m_ledger->revokeClaim("033001", "2", QStringLiteral("错")), 1);
    QCOMPARE(m_ledger->logOf("033001", "2").size(), size_t(2));
    if (!onServer())
        QCOMPARE(schemaOf(m_ledger->path()), QString::fromUtf8(kMainTable));
    m_ledger->open(); // a second start takes no step again
    QCOMPARE(m_ledger->logOf("033001", "2").size(), size_t(2));
}

// Step 4 binds the files kept before it to their invoice's claim: the first
// file of each invoice, not one added later beside it.
void TestLedger::keptFilesBoundToTheirClaims()
{
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "3")).empty());
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "4")).empty());
    const char* const planted[] = {
        "insert into FpFile(fpcode, fpnum, filename, content, sha256) values('033001', '3', "
        "'own.pdf', %1, '%2')",
        "insert into FpFile(fpcode, fpnum, filename, content, sha256) values('033001', '3', "
        "'later.pdf.bat', %1, '%2')"};
    const QString digest = Ledger::OriginalFile{{}, QByteArray("%PDF")}.sha256();
    for (const char* statement : planted)
        execute(QString::fromLatin1(statement)
                    .arg(onServer() ? "'\\x25504446'" : "x'25504446'", digest)
                    .toUtf8()
                    .constData());
    // As a register of step 3 is: the column there, nothing bound.
    if (onServer())
        execute("update KoviraSchema set version = 3");
    else
        execute("pragma user_version = 3");
    if (!onServer())
        execute("drop index FpFile_claim");
    execute("alter table FpFile drop column claimid");
    execute("alter table FpLog drop column dbuser");
    if (onServer())
        execute("drop trigger fpclaiminfo_log on FpClaimInfo");
    execute("alter table FpClaimInfo drop column department");
    execute("alter table FpClaimInfo drop column category");
    for (const char* column : {"checkedamount", "beforetax", "tax", "withtax", "link"})
        execute(QStringLiteral("alter table FpClaimInfo drop column %1")
                    .arg(QLatin1String(column))
                    .toUtf8()
                    .constData());
    for (const char* column :
         {"claimno", "unchecked", "department", "category", "beforetax", "tax", "withtax", "link"})
        execute(QStringLiteral("alter table FpRevoked drop column %1")
                    .arg(QLatin1String(column))
                    .toUtf8()
                    .constData());
    m_ledger->open();
    const auto kept = m_ledger->findOriginal("033001", "3");
    QVERIFY(kept);
    QCOMPARE(kept->name, QStringLiteral("own.pdf"));
    QVERIFY(!m_ledger->findOriginal("033001", "4"));
}

void TestLedger::originalSizeBound_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("stored");
    QTest::newRow("exactly 20 MB") << int(Ledger::kMaxOriginalBytes) << true;
    QTest::newRow("one byte over") << int(Ledger::kMaxOriginalBytes) + 1 << false;
}

void TestLedger::originalSizeBound()
{
    QFETCH(int, size);
    QFETCH(bool, stored);
    const Ledger::OriginalFile file{QStringLiteral("big.pdf"), QByteArray(size, 'x')};
    try {
        QVERIFY(m_ledger->insertClaimOnce(claim("033001", "1"), &file).empty());
        QVERIFY2(stored, "a file over 20 MB was stored");
        QCOMPARE(m_ledger->findOriginal("033001", "1")->bytes.size(), size);
    } catch (const LedgerError& e) {
        QVERIFY2(!stored, qPrintable(e.message()));
        QCOMPARE(e.message(), QStringLiteral("原件超过 20 MB，未登记：big.pdf"));
        QVERIFY(m_ledger->search(everything()).empty());
    }
}

// Claimed from one file, revoked, claimed again from another: the file
// kept with the claim that stands is the second.
void TestLedger::originalOfTheCurrentClaim()
{
    const Ledger::OriginalFile first{QStringLiteral("a.pdf"), QByteArray("first")};
    const Ledger::OriginalFile second{QStringLiteral("b.pdf"), QByteArray("second")};
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "7"), &first).empty());
    QCOMPARE(m_ledger->revokeClaim("033001", "7", QStringLiteral("文件错")), 1);
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "7"), &second).empty());
    // Rows added from outside for the invoice, one naming no claim, one
    // naming the claim's id after its own: neither is the claim's file.
    execute(QStringLiteral("insert into FpFile(fpcode, fpnum, filename, content, sha256) values("
                           "'033001', '7', '发票.pdf.bat', %1, '%2')")
                .arg(onServer() ? "'\\x4d5a'" : "x'4d5a'",
                     Ledger::OriginalFile{{}, QByteArray("MZ")}.sha256())
                .toUtf8()
                .constData());
    execute("insert into FpFile(fpcode, fpnum, filename, content, sha256, claimid) select "
            "fpcode, fpnum, 'x.pdf.bat', content, sha256, claimid from FpFile where filename = "
            "'b.pdf'");
    const auto kept = m_ledger->findOriginal("033001", "7");
    QVERIFY(kept);
    QCOMPARE(kept->name, second.name);
    QCOMPARE(kept->bytes, second.bytes);
}

// Claim, revoke with a reason, claim again, correct: each leaves one log row
// with when, who and what changed; the revoked claim keeps every column.
void TestLedger::batchIsAllOrNone_data()
{
    QTest::addColumn<QStringList>("numbers"); // the batch's invoices, code 033001
    QTest::addColumn<int>("duplicate");       // -1: all stored

    QTest::newRow("all new") << QStringList{"11", "12", "13"} << -1;
    QTest::newRow("one claimed before") << QStringList{"11", "1", "13"} << 1;
    QTest::newRow("twice in the batch") << QStringList{"11", "12", "11"} << 2;
    QTest::newRow("the last one claimed") << QStringList{"11", "12", "1"} << 2;
}

// A batch goes in as one write: one invoice already claimed (by another
// clerk meanwhile, say) keeps every claim, file and log row of it out.
void TestLedger::batchIsAllOrNone()
{
    QFETCH(QStringList, numbers);
    QFETCH(int, duplicate);
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "1")).empty());

    std::vector<Ledger::NewClaim> batch;
    for (const QString& n : numbers)
        batch.push_back({claim("033001", n), Ledger::OriginalFile{n + ".xml", n.toUtf8()}});
    const Ledger::BatchOutcome outcome = m_ledger->insertClaimsOnce(batch);

    const auto stored = [this](const QString& n) {
        return !m_ledger->findClaimByInvoice("033001", n).empty();
    };
    if (duplicate < 0) {
        QVERIFY(outcome.stored());
        for (const QString& n : numbers) {
            QVERIFY(stored(n));
            QCOMPARE(m_ledger->findOriginal("033001", n)->bytes, n.toUtf8());
            QCOMPARE(m_ledger->logOf("033001", n).size(), size_t(1));
        }
        return;
    }
    QVERIFY(!outcome.stored());
    QCOMPARE(int(*outcome.duplicate), duplicate);
    QVERIFY(!outcome.dates.empty());
    QCOMPARE(m_ledger->search(everything()).size(), size_t(1));
    for (const QString& n : numbers) {
        QVERIFY(n == "1" || !stored(n));
        QVERIFY(n == "1" || !m_ledger->findOriginal("033001", n));
        QCOMPARE(m_ledger->logOf("033001", n).size(), size_t(n == "1" ? 1 : 0));
    }
}

void TestLedger::revokeCorrectAndTheLog()
{
    const QString code = QStringLiteral("033001");
    const QString number = QStringLiteral("0012");
    QVERIFY(m_ledger->insertClaimOnce(claim(code, number)).empty());
    QCOMPARE(m_ledger->revokeClaim(code, number, QStringLiteral(" 重复报销 ")), 1);
    QVERIFY(m_ledger->findClaimByInvoice(code, number).empty());
    std::vector<Ledger::SearchRow> revoked;
    m_ledger->searchRevoked(everything(),
                            [&](const Ledger::SearchRow& r) { revoked.push_back(r); });
    QCOMPARE(revoked.size(), size_t(1));
    QCOMPARE(revoked[0][1].text, number);
    QCOMPARE(revoked[0][4].text, QStringLiteral("张三"));
    // Shown as a claim's amount is, on either back-end.
    QCOMPARE(display::text(revoked[0][2], display::NullAs::None), QStringLiteral("100.0"));
    // Who revoked it, and on which computer: the session's own.
    const platform::OperatorIdentity who = platform::OperatorIdentity::ofThisSession();
    QVERIFY(who.user != who.computer);
    QCOMPARE(firstRow("select revokedby, revokedon, reason from FpRevoked"),
             (std::vector<QString>{who.user, who.computer, QStringLiteral("重复报销")}));

    Ledger::Claim again = claim(code, number);
    again.claimant = QStringLiteral("王五");
    QVERIFY(m_ledger->insertClaimOnce(again).empty());
    QCOMPARE(m_ledger->correctClaim(code, number, {"王五", "李四", "差旅，已改"}), 1);
    QCOMPARE(m_ledger->findClaimByInvoice(code, number)[0].remark.text,
             QStringLiteral("差旅，已改"));
    QCOMPARE(m_ledger->correctClaim(code, number, {"王五", "李四", "差旅，已改"}), 0); // no change
    QCOMPARE(m_ledger->correctClaim(code, number, {"王五", "赵六", "差旅，已改"}), 1);

    const auto log = m_ledger->logOf(code, number);
    QCOMPARE(log.size(), size_t(5));
    const QStringList actions{"报销", "撤销报销", "报销", "修改报销信息", "修改报销信息"};
    for (size_t i = 0; i < log.size(); ++i) {
        QCOMPARE(log[i].action, actions[int(i)]);
        QCOMPARE(log[i].user, who.user);
        QCOMPARE(log[i].computer, who.computer);
        // A file logs at the program's clock; a server writes its own log, at its
        // time, naming the role that acted.
        if (onServer()) {
            QVERIFY2(QDateTime::fromString(log[i].at, "yyyy-MM-dd HH:mm:ss").isValid(),
                     qPrintable(log[i].at));
            QCOMPARE(log[i].role, QStringLiteral("kovira"));
        } else {
            QCOMPARE(log[i].at, QStringLiteral("2026-11-20 09:30:05"));
            QVERIFY(log[i].role.isEmpty());
        }
        QCOMPARE(log[i].fpnum, number);
    }
    QCOMPARE(log[0].newValues, QStringLiteral("报销人：张三；核验人：李四；备注：差旅"));
    QCOMPARE(log[1].oldValues, QStringLiteral("报销人：张三；核验人：李四；备注：差旅"));
    QCOMPARE(log[1].reason, QStringLiteral("重复报销"));
    QCOMPARE(log[3].oldValues, QStringLiteral("备注：差旅"));
    QCOMPARE(log[3].newValues, QStringLiteral("备注：差旅，已改"));
    // The checker alone: the old name as it was, the new as it is.
    QCOMPARE(log[4].oldValues, QStringLiteral("核验人：李四"));
    QCOMPARE(log[4].newValues, QStringLiteral("核验人：赵六"));
    QVERIFY(m_ledger->logOf(code, QStringLiteral("other")).empty());
    if (!onServer())
        QCOMPARE(schemaOf(m_ledger->path()), QString::fromUtf8(kMainTable));
}

void TestLedger::revokeNeedsAReasonAndAClaim()
{
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "1")).empty());
    try {
        m_ledger->revokeClaim("033001", "1", QStringLiteral("  "));
        QFAIL("revoked without a reason");
    } catch (const LedgerError& e) {
        QCOMPARE(e.message(), QStringLiteral("撤销报销需要填写原因"));
    }
    QCOMPARE(m_ledger->findClaimByInvoice("033001", "1").size(), size_t(1));
    QCOMPARE(m_ledger->revokeClaim("033001", "2", QStringLiteral("错")), 0); // not claimed
    QCOMPARE(m_ledger->correctClaim("033001", "2", {"a", "b", "c"}), 0);
    QVERIFY(m_ledger->logOf("033001", "2").empty());
}

// The names a new claim offers: those of this user's last claim at this
// computer that still stands, not another user's.
void TestLedger::lastNamesOfThisUser()
{
    QVERIFY(!m_ledger->lastNames());
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "1")).empty());
    Ledger::Claim later = claim("033001", "2");
    later.claimant = QStringLiteral("王五");
    later.chker = QStringLiteral("赵六");
    QVERIFY(m_ledger->insertClaimOnce(later).empty());
    QCOMPARE(m_ledger->lastNames()->claimant, QStringLiteral("王五"));
    QCOMPARE(m_ledger->lastNames()->chker, QStringLiteral("赵六"));

    QCOMPARE(m_ledger->revokeClaim("033001", "2", QStringLiteral("错")), 1);
    QCOMPARE(m_ledger->lastNames()->claimant, QStringLiteral("张三"));

    Ledger::Claim other = claim("033001", "3");
    other.claimant = QStringLiteral("钱七");
    QVERIFY(m_ledger->insertClaimOnce(other).empty());
    execute("update FpLog set osuser = 'someone else' where fpnum = '3'");
    QCOMPARE(m_ledger->lastNames()->claimant, QStringLiteral("张三"));
    QCOMPARE(m_ledger->lastNames()->chker, QStringLiteral("李四"));
}

// The names the name fields complete from: every claimant and checker in
// the register, each once, none empty (the order is the register's collation).
void TestLedger::knownNamesEachOnce()
{
    QVERIFY(m_ledger->knownNames().isEmpty());
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "1")).empty()); // 张三, 李四
    Ledger::Claim second = claim("033001", "2");
    second.claimant = QStringLiteral("李四");
    second.chker.clear();
    QVERIFY(m_ledger->insertClaimOnce(second).empty());
    Ledger::Claim third = claim("033001", "3");
    third.claimant = QStringLiteral("Wang Wu");
    QVERIFY(m_ledger->insertClaimOnce(third).empty());
    QStringList names = m_ledger->knownNames();
    names.sort();
    QCOMPARE(names, (QStringList{"Wang Wu", "张三", "李四"}));
}

// The same groups, counts and totals from both back-ends, amounts that do
// not read as numbers counted apart, largest amount first; beside them what
// was paid with tax: the kept total, a fully digital invoice's QR amount,
// the coded invoices without a total counted as unknown.
void TestLedger::summaryGroups_data()
{
    QTest::addColumn<int>("grouping");
    // group:count:amount:unreadable:with tax:with tax unknown
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("claimant") << int(Ledger::Grouping::Claimant)
                              << QStringList{"张三:4:350.5:1:313:2", "李四:2:99:0:100:1",
                                             ":1:10:0:10:0"};
    QTest::newRow("month") << int(Ledger::Grouping::Month)
                           << QStringList{"2026-11:3:350.5:0:313:1", "2026-10:4:109:1:110:2"};
    QTest::newRow("type") << int(Ledger::Grouping::Type)
                          << QStringList{"电子发票（普通发票）:2:300:0:300:0",
                                         "其他发票（未记录类型）:4:149.5:1:113:3",
                                         "电子发票（未记录类型）:1:10:0:10:0"};
}

void TestLedger::summaryGroups()
{
    QFETCH(int, grouping);
    QFETCH(QStringList, expected);
    const auto add = [this](const QString& code, const QString& number, const QString& amount,
                            const QString& claimant, const QString& claimdate, const QString& type,
                            const QString& withTax = QString()) {
        Ledger::Claim c = claim(code, number);
        c.ttamount = amount;
        c.claimant = claimant;
        c.claimdate = claimdate;
        c.fptype = type;
        c.withTax = withTax;
        QVERIFY(m_ledger->insertClaimOnce(c).empty());
    };
    add("1", "1", "100.00", "张三", "20261101", "", "113.00");
    add("2", "2", "50.5", "张三", "20261102", "");
    add("", "3", "200", "张三", "20261103", "电子发票（普通发票）");
    add("", "4", "100", "李四", "20261001", "电子发票（普通发票）");
    add("5", "5", "abc", "张三", "20261002", "");
    add("", "6", "10", "", "20261003", "");
    add("7", "7", " -1 ", "李四", "20261004", "");
    add("8", "8", "1e3", "王五", "20251231", "", "1130"); // outside the claim dates asked
    Ledger::SearchCriteria from2026 = everything();
    from2026.claimFrom = QStringLiteral("20260101");
    QStringList got;
    for (const auto& r : m_ledger->summarize(from2026, Ledger::Grouping(grouping)))
        got << QStringLiteral("%1:%2:%3:%4:%5:%6")
                   .arg(r.group)
                   .arg(r.count)
                   .arg(r.amount)
                   .arg(r.unreadable)
                   .arg(r.withTax)
                   .arg(r.withTaxUnknown);
    QCOMPARE(got, expected);
}

// A claim made through a doubt keeps the service's amount and logs the
// answer; revoked, it keeps its number, check state and booking.
void TestLedger::doubtsKeptAndRevocationKeepsBooking()
{
    const QString doubt = QStringLiteral("金额存疑：二维码 100.00，核验 90.00，仍报销");
    Ledger::Claim c = claim("033001", "21");
    c.department = QStringLiteral("销售部");
    c.category = QStringLiteral("业务招待费");
    c.unchecked = QStringLiteral("未核验：核验服务无应答");
    c.doubts = QStringList{doubt, QStringLiteral("未核验：核验服务无应答，仍报销")};
    c.checkedAmount = QStringLiteral("90.00");
    c.beforeTax = QStringLiteral("100.00"); // what it paid, kept beside it
    c.tax = QStringLiteral("13.00");
    c.withTax = QStringLiteral("113.00");
    const Ledger::BatchOutcome stored = m_ledger->insertClaimsOnce({{c, std::nullopt}}, true);
    QVERIFY(stored.stored());
    const auto log = m_ledger->logOf("033001", "21");
    QCOMPARE(log.size(), size_t(3));
    QCOMPARE(log[0].action, Ledger::kClaimAction);
    QCOMPARE(log[1].action, Ledger::kDoubtAction);
    QCOMPARE(log[1].reason, doubt);
    QCOMPARE(log[2].reason, QStringLiteral("未核验：核验服务无应答，仍报销"));
    QCOMPARE(firstRow("select checkedamount, beforetax, tax, withtax from FpClaimInfo"),
             (std::vector<QString>{"90.00", "100.00", "13.00", "113.00"}));
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "22")).empty());
    QCOMPARE(m_ledger->logOf("033001", "22").size(), size_t(1)); // no doubt, no row
    // Found, with what it paid and its type; a claim that does not say, without.
    QStringList paid;
    for (const Ledger::SearchRow& r : m_ledger->search(everything()))
        paid << display::text(r[Ledger::kBeforeTaxColumn], display::NullAs::Empty) + "/" +
                    display::text(r[Ledger::kWithTaxColumn], display::NullAs::Empty);
    QCOMPARE(paid, (QStringList{"100.00/113.00", "/"}));

    QCOMPARE(m_ledger->revokeClaim("033001", "21", QStringLiteral("重复")), 1);
    QCOMPARE(firstRow("select claimno, unchecked, department, category from FpRevoked"),
             (std::vector<QString>{stored.claimNo, c.unchecked, c.department, c.category}));
    std::vector<Ledger::SearchRow> revoked;
    m_ledger->searchRevoked(everything(),
                            [&](const Ledger::SearchRow& r) { revoked.push_back(r); });
    QCOMPARE(revoked.size(), size_t(1));
    QCOMPARE(revoked[0][Ledger::kClaimNoColumn].text, stored.claimNo);
    QCOMPARE(revoked[0][Ledger::kUncheckedColumn].text, c.unchecked);
    QCOMPARE(revoked[0][Ledger::kDepartmentColumn].text, c.department);
    QCOMPARE(revoked[0][Ledger::kCategoryColumn].text, c.category);
    QCOMPARE(revoked[0][Ledger::kWithTaxColumn].text, QStringLiteral("113.00"));
    QCOMPARE(revoked[0][Ledger::kTaxColumn].text, QStringLiteral("13.00"));
    QCOMPARE(m_ledger->bookingOf("033001", "21").department, QString()); // no longer claimed
}

// 待跟进: the claims whose check state is known and not 正常 (a re-check's
// 红冲, a claim stored unchecked and not asked again), by claimant.
void TestLedger::followUpListsWhatToRecover()
{
    const auto add = [this](const char* number, const char* claimant, const QString& unchecked) {
        Ledger::Claim c = claim("033001", QLatin1String(number));
        c.claimant = QString::fromUtf8(claimant);
        c.unchecked = unchecked;
        QVERIFY(m_ledger->insertClaimOnce(c).empty());
    };
    const QString unchecked = QStringLiteral("未核验：无法连接核验服务");
    add("1", "Dan", QString());  // checked, then found 红冲
    add("2", "Carl", unchecked); // never asked again
    add("3", "Eve", QString());  // checked: nothing to follow
    add("4", "Amy", unchecked);  // unchecked, asked again: 正常
    add("5", "Bob", QString());  // 红冲
    m_ledger->recordRecheck("033001", "1", Ledger::kStateReversed, QString());
    m_ledger->recordRecheck("033001", "4", Ledger::kStateNormal, QString());
    m_ledger->recordRecheck("033001", "5", Ledger::kStateReversed, QString());
    Ledger::SearchCriteria followUp = everything();
    followUp.followUpOnly = true;
    QStringList found;
    for (const Ledger::SearchRow& r : m_ledger->search(followUp))
        found << r[1].text + QLatin1Char(':') + Ledger::checkState(r);
    // By claimant (names every collation orders alike).
    QCOMPARE(found, (QStringList{"5:红冲", "2:" + unchecked, "1:红冲"}));
}

// A batch booked to one department and category and two single claims to
// another: kept beside the claims, found by them, added up by them.
void TestLedger::costBookedSearchedAndSummed()
{
    std::vector<Ledger::NewClaim> batch;
    for (const char* number : {"1", "2"}) {
        Ledger::Claim c = claim("033001", number);
        c.department = QStringLiteral("销售部");
        c.category = QStringLiteral("差旅费");
        batch.push_back({c, std::nullopt});
    }
    QVERIFY(m_ledger->insertClaimsOnce(batch, true).stored());
    for (const char* number : {"3", "4"}) {
        Ledger::Claim c = claim("033001", number);
        c.ttamount = QStringLiteral("25.50");
        c.department = QStringLiteral("行政部");
        c.category = QStringLiteral("办公费");
        QVERIFY(m_ledger->insertClaimOnce(c).empty());
    }
    // Remembered with the names.
    const auto last = m_ledger->lastNames();
    QVERIFY(last);
    QCOMPARE(last->department, QStringLiteral("行政部"));
    QCOMPARE(last->category, QStringLiteral("办公费"));
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "5")).empty()); // booked to nothing
    // Each claim's own booking, as a re-scan shows it.
    const Ledger::Booking booked = m_ledger->bookingOf("033001", "1");
    QCOMPARE(booked.department, QStringLiteral("销售部"));
    QCOMPARE(booked.category, QStringLiteral("差旅费"));
    QVERIFY(!booked.claimNo.isEmpty()); // the batch's
    QCOMPARE(m_ledger->bookingOf("033001", "3").category, QStringLiteral("办公费"));
    QVERIFY(m_ledger->bookingOf("033001", "5").department.isEmpty());
    QVERIFY(m_ledger->bookingOf("033001", "99").category.isEmpty()); // no claim

    const auto rows = m_ledger->search(everything());
    QCOMPARE(rows.size(), size_t(5));
    QCOMPARE(rows[0][Ledger::kDepartmentColumn].text, QStringLiteral("销售部"));
    QCOMPARE(rows[2][Ledger::kCategoryColumn].text, QStringLiteral("办公费"));
    QCOMPARE(rows[4][Ledger::kCategoryColumn].kind, StoredValue::Kind::Null);
    Ledger::SearchCriteria sales = everything();
    sales.department = QStringLiteral("销售部");
    QCOMPARE(m_ledger->search(sales).size(), size_t(2));
    sales.category = QStringLiteral("办公费");
    QVERIFY(m_ledger->search(sales).empty());

    const auto summed = [this](Ledger::Grouping g) {
        QStringList got;
        for (const auto& r : m_ledger->summarize(everything(), g))
            got << QStringLiteral("%1:%2:%3").arg(r.group).arg(r.count).arg(r.amount);
        return got;
    };
    QCOMPARE(summed(Ledger::Grouping::DepartmentCategory),
             (QStringList{"销售部 × 差旅费:2:200", "未填 × 未填:1:100", "行政部 × 办公费:2:51"}));
    QCOMPARE(summed(Ledger::Grouping::Department),
             (QStringList{"销售部:2:200", "未填:1:100", "行政部:2:51"}));
    QCOMPARE(summed(Ledger::Grouping::Category),
             (QStringList{"差旅费:2:200", "未填:1:100", "办公费:2:51"}));
}

// A correction of the department or category is logged in a row of its own,
// on a claim that had none as well; a correction that changes nothing is none.
void TestLedger::costCorrectionLogged()
{
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "1")).empty());
    QCOMPARE(m_ledger->correctClaim("033001", "1", {"张三", "李四", "差旅", "销售部", "差旅费"}),
             1);
    QCOMPARE(m_ledger->correctClaim("033001", "1", {"张三", "李四", "差旅", "销售部", "差旅费"}),
             0);
    QCOMPARE(m_ledger->correctClaim("033001", "1", {"王五", "李四", "差旅", "销售部", "招待费"}),
             1);
    const auto log = m_ledger->logOf("033001", "1");
    QStringList got;
    for (const auto& e : log)
        got << e.action + QLatin1Char('|') + e.oldValues + QLatin1Char('|') + e.newValues;
    QCOMPARE(got, (QStringList{"报销||报销人：张三；核验人：李四；备注：差旅",
                               "修改报销信息|部门：；费用类别：|部门：销售部；费用类别：差旅费",
                               "修改报销信息|报销人：张三|报销人：王五",
                               "修改报销信息|费用类别：差旅费|费用类别：招待费"}));
    QCOMPARE(m_ledger->search(everything())[0][Ledger::kCategoryColumn].text,
             QStringLiteral("招待费"));
}

// A claim made before its total was kept is supplied it by a correction:
// the unknown figures fill, logged; known ones never change; three that do
// not add up change nothing.
void TestLedger::missingPaidSupplied()
{
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "1")).empty());
    const Ledger::ClaimFields same{"张三", "李四", "差旅"};
    const auto paid = [this] {
        const Ledger::SearchRow r = m_ledger->search(everything()).at(0);
        return QStringList{display::text(r[Ledger::kBeforeTaxColumn], display::NullAs::Empty),
                           display::text(r[Ledger::kTaxColumn], display::NullAs::Empty),
                           display::text(r[Ledger::kWithTaxColumn], display::NullAs::Empty)}
            .join('/');
    };
    QCOMPARE(m_ledger->correctClaims({{"033001", "1", same, "100.00", "13.00", "113.00"}}), 1);
    QCOMPARE(paid(), QStringLiteral("100.00/13.00/113.00"));
    const auto log = m_ledger->logOf("033001", "1");
    QCOMPARE(log.back().action + '|' + log.back().oldValues + '|' + log.back().newValues,
             QStringLiteral("修改报销信息||不含税金额：100.00；税额：13.00；价税合计：113.00"));
    // Known now: another figure changes nothing, and logs nothing.
    QCOMPARE(m_ledger->correctClaims({{"033001", "1", same, QString(), "3.00", "103.00"}}), 0);
    QCOMPARE(paid(), QStringLiteral("100.00/13.00/113.00"));
    QCOMPARE(m_ledger->logOf("033001", "1").size(), log.size());

    // Figures that, with the known one, do not add up: refused whole.
    QCOMPARE(m_ledger->revokeClaim("033001", "1", QStringLiteral("重开")), 1);
    Ledger::Claim known = claim("033001", "1");
    known.beforeTax = QStringLiteral("100.00");
    QVERIFY(m_ledger->insertClaimOnce(known).empty());
    QVERIFY_EXCEPTION_THROWN(
        m_ledger->correctClaims(
            {{"033001", "1", {"王五", "李四", "差旅"}, QString(), "20.00", "113.00"}}),
        LedgerError);
    QCOMPARE(paid(), QStringLiteral("100.00//"));
    QCOMPARE(m_ledger->search(everything()).at(0)[4].text, QStringLiteral("张三"));
}

// A numbered batch shares a new number of the day, counted on from the
// last one; an unchecked claim keeps its state; a revocation takes both away,
// so the invoice claimed again starts afresh.
// Each answer of a re-check is kept; a state other than the last known one
// is logged, 未应答 never counts; the history shows and finds the last known
// state, and the summary counts the claims no longer 正常.
void TestLedger::recheckKeepsAnswersAndLogsChanges()
{
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "1")).empty());
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "2")).empty());
    Ledger::Claim unchecked = claim("033001", "3");
    unchecked.unchecked = Ledger::kUncheckedPrefix + QStringLiteral("无法连接核验服务");
    QVERIFY(m_ledger->insertClaimOnce(unchecked).empty());

    const auto targets = m_ledger->recheckTargets(everything());
    QCOMPARE(targets.size(), size_t(3));
    QCOMPARE(targets[0].checkCode, QStringLiteral("12345678901234567890"));
    QCOMPARE(targets[0].amount.toDouble(), 100.0); // "100.0" from a file, "100.00" from a server

    const auto record = [this](const char* number, const QString& state) {
        return m_ledger->recordRecheck("033001", QLatin1String(number), state,
                                       QStringLiteral("答复"));
    };
    QCOMPARE(record("1", Ledger::kStateNormal), QString());   // as stored: no change
    QCOMPARE(record("1", Ledger::kStateNoAnswer), QString()); // not a state
    QCOMPARE(record("1", Ledger::kStateReversed), Ledger::kStateNormal);
    QCOMPARE(record("1", Ledger::kStateNoAnswer), QString()); // the last known stays 红冲
    QCOMPARE(record("1", Ledger::kStateReversed), QString());
    QCOMPARE(record("3", Ledger::kStateNormal), Ledger::kStateUnchecked);
    QCOMPARE(record("2", Ledger::kStateNoAnswer), QString());

    const auto log = m_ledger->logOf("033001", "1");
    QCOMPARE(log.size(), size_t(2));
    QCOMPARE(log[1].action, Ledger::kRecheckAction);
    QCOMPARE(log[1].oldValues, QStringLiteral("核验状态：正常"));
    QCOMPARE(log[1].newValues, QStringLiteral("核验状态：红冲"));
    QCOMPARE(log[1].reason, QStringLiteral("答复"));
    QCOMPARE(m_ledger->logOf("033001", "3").back().oldValues, QStringLiteral("核验状态：未核验"));
    QCOMPARE(m_ledger->logOf("033001", "2").size(), size_t(1));

    QStringList states;
    for (const Ledger::SearchRow& r : m_ledger->search(everything()))
        states << display::text(r[Ledger::kStateColumn], display::NullAs::Empty);
    QCOMPARE(states, (QStringList{"红冲", "", "正常"}));
    // One check state, the latest known: in a found row and in the archive's index.
    QStringList latest;
    for (const Ledger::SearchRow& r : m_ledger->search(everything()))
        latest << Ledger::checkState(r);
    QStringList archived;
    m_ledger->archiveRows(everything(),
                          [&archived](const Ledger::ArchiveRow& r) { archived << r.checkState; });
    QCOMPARE(latest, (QStringList{"红冲", "", "正常"}));
    QCOMPARE(archived, latest);
    Ledger::Claim notAskedAgain = claim("033001", "4");
    notAskedAgain.unchecked = QStringLiteral("未核验：无法连接核验服务");
    QVERIFY(m_ledger->insertClaimOnce(notAskedAgain).empty());
    Ledger::SearchCriteria fourth = everything();
    fourth.number = QStringLiteral("4");
    QCOMPARE(Ledger::checkState(m_ledger->search(fourth).at(0)),
             QStringLiteral("未核验：无法连接核验服务")); // not asked again: as stored
    QCOMPARE(m_ledger->revokeClaim("033001", "4", QStringLiteral("试")), 1);
    Ledger::SearchCriteria flagged = everything();
    flagged.flaggedOnly = true;
    const auto found = m_ledger->search(flagged);
    QCOMPARE(found.size(), size_t(1));
    QCOMPARE(found[0][1].text, QStringLiteral("1"));
    QCOMPARE(found[0][Ledger::kStateColumn].text, QStringLiteral("红冲"));
    QCOMPARE(m_ledger->recheckTargets(flagged).size(), size_t(1));
    const auto summary = m_ledger->summarize(everything(), Ledger::Grouping::Claimant);
    QCOMPARE(summary.size(), size_t(1));
    QCOMPARE(summary[0].count, qint64(3));
    QCOMPARE(summary[0].flagged, qint64(1));
    QCOMPARE(m_ledger->summarize(flagged, Ledger::Grouping::Claimant)[0].count, qint64(1));
}

// The platform's list as the register keeps it: a newer list's rows replace
// the earlier's, the imports are recorded, a claim the list says is
// reversed or voided takes that state once, and the reconciliation reads
// the kept list as it reads the file.
void TestLedger::listKeptReplacedAndFlagged()
{
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "1")).empty());
    QVERIFY(m_ledger->insertClaimOnce(claim("", "24322000000489101797")).empty());
    Ledger::Claim unchecked = claim("033001", "3");
    unchecked.unchecked = Ledger::kUncheckedPrefix + QStringLiteral("无法连接核验服务");
    QVERIFY(m_ledger->insertClaimOnce(unchecked).empty());
    const auto listed = [](const char* code, const char* number, const char* date,
                           const char* total, const char* status) {
        ListedInvoice i;
        i.code = QLatin1String(code);
        i.number = QLatin1String(number);
        i.issueDate = QLatin1String(date);
        i.sellerName = QStringLiteral("示例销售有限公司");
        i.total = QLatin1String(total);
        i.status = QString::fromUtf8(status);
        i.risk = QStringLiteral("正常");
        i.booking = QStringLiteral("未入账");
        return i;
    };
    const QString digest(64, QLatin1Char('0'));
    // The first list: the claimed invoice 1 as it stands, an unclaimed one
    // twice (the last row stands), and the fully digital one partly reversed.
    auto flags =
        m_ledger->importList(QStringLiteral("十二月.xlsx"), digest,
                             {listed("033001", "1", "20210316", "100.00", "正常"),
                              listed("033001", "2", "20210317", "1.00", "正常"),
                              listed("033001", "2", "20210317", "113.00", "正常"),
                              listed("", "24322000000489101797", "20210318", "565.00", "部分红冲"),
                              listed("033001", "3", "20210319", "100.00", "已作废")});
    QCOMPARE(flags.size(), size_t(2));
    QCOMPARE(flags[0].number, QStringLiteral("24322000000489101797"));
    QCOMPARE(flags[0].before, Ledger::kStateNormal);
    QCOMPARE(flags[0].state, Ledger::kStateReversed);
    QCOMPARE(flags[1].before, Ledger::kStateUnchecked);
    QCOMPARE(flags[1].state, Ledger::kStateVoided);
    const auto log = m_ledger->logOf("", "24322000000489101797");
    QCOMPARE(log.back().action, Ledger::kRecheckAction);
    QCOMPARE(log.back().newValues, QStringLiteral("核验状态：红冲"));
    QCOMPARE(log.back().reason, QStringLiteral("发票清单：部分红冲"));
    Ledger::SearchCriteria flagged = everything();
    flagged.flaggedOnly = true;
    QCOMPARE(m_ledger->search(flagged).size(), size_t(2));

    // A newer list: invoice 1 reversed now, the rest as before; the claims
    // already flagged are not flagged again.
    flags =
        m_ledger->importList(QStringLiteral("一月.xlsx"), QString(64, QLatin1Char('1')),
                             {listed("033001", "1", "20210316", "100.00", "已红冲"),
                              listed("", "24322000000489101797", "20210318", "565.00", "部分红冲"),
                              listed("033001", "3", "20210319", "100.00", "已作废")});
    QCOMPARE(flags.size(), size_t(1));
    QCOMPARE(flags[0].number, QStringLiteral("1"));
    QCOMPARE(m_ledger->logOf("", "24322000000489101797").size(), log.size());
    QStringList kept;
    m_ledger->listed(QStringLiteral("20210316"), QStringLiteral("20210318"),
                     [&kept](const ListedInvoice& i) {
                         kept << QStringList{i.key(), i.total, i.status, i.sellerName,
                                             i.importedAt.isEmpty() ? "" : "at"}
                                     .join('|');
                     });
    QCOMPARE(kept, (QStringList{"033001/1|100.00|已红冲|示例销售有限公司|at",
                                "033001/2|113.00|正常|示例销售有限公司|at",
                                "/24322000000489101797|565.00|部分红冲|示例销售有限公司|at"}));
    const auto imports = m_ledger->listImports(10);
    QCOMPARE(imports.size(), size_t(2));
    QCOMPARE(imports[0].fileName, QStringLiteral("一月.xlsx"));
    QCOMPARE(imports[0].rows, qint64(3));
    QCOMPARE(imports[1].sha256, digest);
    QCOMPARE(imports[1].rows, qint64(4)); // the invoice named twice, once

    QStringList found;
    for (const Reconciliation::Finding& f : Reconciliation::ofKept(*m_ledger))
        found << Reconciliation::groupWord(f.group) + ' ' + f.code + '/' + f.number;
    QCOMPARE(found,
             (QStringList{"已收未报 033001/2", "状态异常 033001/1",
                          "状态异常 /24322000000489101797", "状态异常 033001/3", "未入账 033001/1",
                          "未入账 /24322000000489101797", "未入账 033001/3"}));
}

// The mails taken from a mailbox's folder, by its UIDVALIDITY: a mail taken
// again takes the later state; another folder or UIDVALIDITY holds none.
void TestLedger::mailsTakenByFolder()
{
    const QString box = QStringLiteral("finance@163.com@imap.163.com/INBOX");
    QVERIFY(m_ledger->mailsTaken(box, 7).empty());
    m_ledger->markMailsTaken(box, 7, {3, 1}, Ledger::kMailClaimed);
    m_ledger->markMailsTaken(box, 7, {4}, Ledger::kMailSetAside);
    m_ledger->markMailsTaken(box, 7, {1}, Ledger::kMailSetAside);
    m_ledger->markMailsTaken(box, 4294967295U, {4294967295U}, Ledger::kMailClaimed);
    QCOMPARE(m_ledger->mailsTaken(box, 7), (std::vector<quint32>{1, 3, 4}));
    QCOMPARE(m_ledger->mailsTaken(box, 8), std::vector<quint32>{});
    QCOMPARE(m_ledger->mailsTaken(box + "2", 7), std::vector<quint32>{});
    QCOMPARE(m_ledger->mailsTaken(box, 4294967295U), std::vector<quint32>{4294967295U});
    QCOMPARE(firstRow("select state from FpMailTaken where uid = 1"),
             std::vector<QString>{QStringLiteral("不报销")});
    // Taken with a claim, in its write: a claim refused takes no mail.
    const std::vector<Ledger::MailTaken> mails{{box, 8, 5, Ledger::kMailClaimed},
                                               {box, 8, 6, Ledger::kMailSetAside}};
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "1")).empty());
    QVERIFY(!m_ledger
                 ->insertClaimsOnce(
                     {{claim("033001", "2"), std::nullopt}, {claim("033001", "1"), std::nullopt}},
                     true, mails)
                 .stored());
    QVERIFY(m_ledger->mailsTaken(box, 8).empty());
    QVERIFY(
        m_ledger->insertClaimsOnce({{claim("033001", "2"), std::nullopt}}, true, mails).stored());
    QCOMPARE(m_ledger->mailsTaken(box, 8), (std::vector<quint32>{5, 6}));
}

void TestLedger::claimNumbersAndCheckStates()
{
    const auto batch = [](std::initializer_list<const char*> numbers) {
        std::vector<Ledger::NewClaim> claims;
        for (const char* n : numbers)
            claims.push_back({claim("033001", QLatin1String(n)), std::nullopt});
        return claims;
    };
    const QString day = testing_support::fixedCompactToday();
    const auto first = m_ledger->insertClaimsOnce(batch({"1", "2"}), true);
    QCOMPARE(first.claimNo, day + QStringLiteral("-001"));
    // A batch that is refused gives out no number.
    QVERIFY(!m_ledger->insertClaimsOnce(batch({"3", "1"}), true).stored());
    QCOMPARE(m_ledger->insertClaimsOnce(batch({"3"}), true).claimNo, day + QStringLiteral("-002"));
    QVERIFY(m_ledger->insertClaimsOnce(batch({"4"})).claimNo.isEmpty());
    Ledger::Claim unchecked = claim("033001", "5");
    unchecked.unchecked = Ledger::kUncheckedPrefix + QStringLiteral("核验服务无应答");
    QVERIFY(m_ledger->insertClaimOnce(unchecked).empty());

    QStringList rows;
    for (const Ledger::SearchRow& r : m_ledger->search(everything()))
        rows << QStringLiteral("%1:%2:%3")
                    .arg(r[1].text,
                         display::text(r[Ledger::kClaimNoColumn], display::NullAs::Empty),
                         display::text(r[Ledger::kUncheckedColumn], display::NullAs::Empty));
    QCOMPARE(rows, (QStringList{"1:" + day + "-001:", "2:" + day + "-001:", "3:" + day + "-002:",
                                "4::", "5::" + unchecked.unchecked}));

    QCOMPARE(m_ledger->revokeClaim("033001", "1", QStringLiteral("错")), 1);
    QCOMPARE(m_ledger->revokeClaim("033001", "5", QStringLiteral("错")), 1);
    // Revoked, each keeps its number and check state.
    QStringList revoked;
    m_ledger->searchRevoked(everything(), [&revoked](const Ledger::SearchRow& r) {
        revoked << QStringLiteral("%1:%2:%3")
                       .arg(r[1].text,
                            display::text(r[Ledger::kClaimNoColumn], display::NullAs::Empty),
                            display::text(r[Ledger::kUncheckedColumn], display::NullAs::Empty));
    });
    QCOMPARE(revoked, (QStringList{"1:" + day + "-001:", "5::" + unchecked.unchecked}));
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "5")).empty());
    Ledger::SearchCriteria onlyUnchecked = everything();
    onlyUnchecked.uncheckedOnly = true;
    QVERIFY(m_ledger->search(onlyUnchecked).empty());
    QCOMPARE(m_ledger->insertClaimsOnce(batch({"1"}), true).claimNo, day + QStringLiteral("-003"));
}

// A backup told to stop writes nothing: the earlier file stays, nothing is
// left beside it; one let run reports its progress to the end.
void TestLedger::backupStoppedLeavesNothing()
{
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "1")).empty());
    const QString target = m_folder->file(QStringLiteral("copy.bak"));
    testing_support::writeFile(target, "an older backup");
    const std::atomic<bool> stop{true};
    const Result<void> stopped = m_ledger->backup(target, {nullptr, &stop});
    QVERIFY(!stopped.ok());
    QCOMPARE(stopped.error(), Ledger::kCopyCancelled);
    QCOMPARE(testing_support::readFile(target), QByteArray("an older backup"));
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{"copy.bak"});

    int last = -1;
    QVERIFY(m_ledger->backup(target, {[&last](int permille) { last = permille; }, nullptr}).ok());
    if (!onServer())
        QCOMPARE(last, 1000);
    QCOMPARE(Ledger(target).findClaimDate("033001", "1").size(), size_t(1));
}

// A write cut short (a hot journal beside the file, as a crash leaves it):
// the backup and the start roll it back, and the claim it was writing is
// not there; nothing is reported as a read-only file.
void TestLedger::interruptedWriteIsRolledBack()
{
    if (onServer())
        QSKIP("the file ledger only");
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "1")).empty());
    const QString crashed = m_folder->file(QStringLiteral("crashed/DB/m.db"));
    QVERIFY(QDir().mkpath(QFileInfo(crashed).path()));
    {
        // The file and its journal copied in the middle of a write.
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(m_ledger->path().toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "pragma cache_size = 0; begin immediate; insert into "
                              "FpMain(fpcode, fpnum) values('033001', '2'); "
                              "update FpMain set remark = 'x';",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QVERIFY(QFile::exists(m_ledger->path() + "-journal"));
        QVERIFY(QFile::copy(m_ledger->path(), crashed));
        QVERIFY(QFile::copy(m_ledger->path() + "-journal", crashed + "-journal"));
        sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const Ledger after(crashed);
    const QString target = m_folder->file(QStringLiteral("after.bak"));
    const Result<void> copied = after.backup(target);
    QVERIFY2(copied.ok(), qPrintable(copied.ok() ? QString() : copied.error()));
    QCOMPARE(Ledger(target).findClaimDate("033001", "1").size(), size_t(1));
    QVERIFY(Ledger(target).findClaimDate("033001", "2").empty());
    after.open(); // what a start does
    QVERIFY(!QFile::exists(crashed + "-journal"));
}

// A kept file changed after its claim (its bytes no longer the digest stored
// with it) is refused, on both stores.
void TestLedger::changedOriginalRefused()
{
    const Ledger::OriginalFile original{QStringLiteral("a.pdf"), QByteArray("%PDF-1.4 a")};
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "7"), &original).empty());
    QCOMPARE(m_ledger->findOriginal("033001", "7")->bytes, original.bytes);
    execute(onServer() ? "update FpFile set content = '\\x25504446' where fpnum = '7'"
                       : "update FpFile set content = x'25504446' where fpnum = '7'");
    try {
        m_ledger->findOriginal("033001", "7");
        QFAIL("a changed original was returned");
    } catch (const LedgerError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("SHA-256 不符")), qPrintable(e.message()));
    }
}

// A file register refuses a second row for an invoice by its index; one
// that holds an invoice twice lists it at start, goes on, and gets the index
// once the extra row is gone.
void TestLedger::invoiceIndexUniqueWhereRowsAllow()
{
    if (onServer())
        QSKIP("the file ledger only (a server refuses to start on duplicates)");
    QVERIFY(m_ledger->invoicesStoredTwice().isEmpty());
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "1")).empty());
    QVERIFY_EXCEPTION_THROWN(m_ledger->insertClaim(claim("033001", "1")), LedgerError);

    execute("drop index FpMain_invoice_once"); // as a file of before the index
    m_ledger->insertClaim(claim("033001", "1"));
    m_ledger->open();
    QCOMPARE(m_ledger->invoicesStoredTwice(), QStringList{"033001/1：2 行"});
    QCOMPARE(m_ledger->revokeClaim("033001", "1", QStringLiteral("重复")), 2);
    m_ledger->open();
    QVERIFY(m_ledger->invoicesStoredTwice().isEmpty());
    QVERIFY(m_ledger->insertClaimOnce(claim("033001", "1")).empty());
    QVERIFY_EXCEPTION_THROWN(m_ledger->insertClaim(claim("033001", "1")), LedgerError);
}

void TestLedger::searchFurtherCriteria_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("numbers"); // of the claims found, in order

    // 1: 45.00 差旅 type named; 2: 45.5 ordinary, no type; 3: "abc" digital, no
    // type; 4: 1000 住宿 special; 5: 12.3, unchecked, claim number.
    QTest::newRow("amount exact") << "amount"
                                  << "45" << QStringList{"1"};
    QTest::newRow("amount exact, cents") << "amount"
                                         << "12.30" << QStringList{"5"};
    QTest::newRow("amount range") << "amount"
                                  << "40-50" << QStringList{"1", "2"};
    QTest::newRow("amount at least") << "amount"
                                     << "45.5-" << QStringList{"2", "4"};
    QTest::newRow("amount at most") << "amount"
                                    << "-45" << QStringList{"1", "5"};
    QTest::newRow("remark contains") << "remark"
                                     << "宿" << QStringList{"4"};
    QTest::newRow("remark, ASCII without case") << "remark"
                                                << "taxi" << QStringList{"5"};
    QTest::newRow("type named") << "type"
                                << "专用" << QStringList{"4"};
    QTest::newRow("type group of a code") << "type"
                                          << "其他" << QStringList{"2", "5"};
    QTest::newRow("type group of no code") << "type"
                                           << "电子发票（未" << QStringList{"3"};
    QTest::newRow("claim number") << "claimNo"
                                  << "-00" << QStringList{"5"};
    QTest::newRow("claim number, none") << "claimNo"
                                        << "x" << QStringList{};
    QTest::newRow("unchecked only") << "unchecked"
                                    << "" << QStringList{"5"};
}

// The criteria beyond the original ones, alone, on both stores; the summary
// counts what the search finds.
void TestLedger::searchFurtherCriteria()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QStringList, numbers);
    const auto add = [this](const QString& code, const QString& number, const QString& amount,
                            const QString& remark, const QString& type, bool special) {
        Ledger::Claim c = claim(code, number);
        c.ttamount = amount;
        c.remark = remark;
        c.fptype = type;
        if (special) {
            c.unchecked = Ledger::kUncheckedPrefix + QStringLiteral("核验服务无应答");
            QVERIFY(m_ledger->insertClaimsOnce({{c, std::nullopt}}, true).stored());
        } else {
            QVERIFY(m_ledger->insertClaimOnce(c).empty());
        }
    };
    add("1", "1", "45.00", "差旅", "增值税电子普通发票", false);
    add("2", "2", "45.5", "", "", false);
    add("", "3", "abc", "", "", false);
    add("4", "4", "1000", "住宿", "增值税专用发票", false);
    add("5", "5", "12.3", "Taxi", "", true);

    Ledger::SearchCriteria c = everything();
    if (field == "amount") {
        const QStringList bounds = value.split(QLatin1Char('-'));
        if (bounds.size() == 1)
            c.amountFrom = c.amountTo = value.toDouble();
        if (bounds.size() == 2 && !bounds[0].isEmpty())
            c.amountFrom = bounds[0].toDouble();
        if (bounds.size() == 2 && !bounds[1].isEmpty())
            c.amountTo = bounds[1].toDouble();
    }
    if (field == "remark")
        c.remark = value;
    if (field == "type")
        c.type = value;
    if (field == "claimNo")
        c.claimNo = value;
    if (field == "unchecked")
        c.uncheckedOnly = true;
    QStringList found;
    for (const Ledger::SearchRow& r : m_ledger->search(c))
        found << r[1].text;
    QCOMPARE(found, numbers);
    qint64 counted = 0;
    for (const auto& g : m_ledger->summarize(c, Ledger::Grouping::Claimant))
        counted += g.count;
    QCOMPARE(counted, qint64(numbers.size()));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestLedger file;
    int status = QTest::qExec(&file, argc, argv);
    testing_support::PostgresCluster cluster;
    if (!cluster.ok()) {
        std::fprintf(stderr, "FAIL: no PostgreSQL cluster: %s\n", qPrintable(cluster.error()));
        return 1;
    }
    TestLedger server(cluster.url());
    status |= QTest::qExec(&server, argc, argv);
    return status;
}
#include "test_ledger.moc"
