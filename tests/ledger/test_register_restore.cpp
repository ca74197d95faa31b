#include "ledger/ledger.h"
#include "ledger/ledger_error.h"
#include "ledger/register_restore.h"
#include "ledger/schema.h"
#include "ledger/sqlite_store.h"
#include "support/test_support.h"

#include <QtTest>

#include <sqlite3.h>

#include <memory>

namespace {

Ledger::Claim claim(const QString& number)
{
    return {QStringLiteral("033001900211"),
            number,
            QStringLiteral("100.00"),
            QStringLiteral("20210316"),
            QStringLiteral("12345678901234567890"),
            QStringLiteral("张三"),
            QStringLiteral("20210320"),
            QStringLiteral("李四"),
            QStringLiteral("差旅"),
            QString(),
            QString(),
            QString(),
            QStringLiteral("行政部"),
            QStringLiteral("交通费")};
}

void rawExec(const QString& path, const QByteArray& sql)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
    const QString message = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

qint64 countOf(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

} // namespace

// 数据恢复 takes a backup's rows, never its schema: what a hostile or odd
// backup holds beside the program's tables stays out of the register.
class TestRegisterRestore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void backupOfThisProgramLeavesNothingOut();
    void hostileSchemaLeftOut_data();
    void hostileSchemaLeftOut();
    void refusedBackups_data();
    void refusedBackups();
    void olderRegisterWithTwiceStoredInvoice();
    void stoppedRestoreLeavesTheRegister();
    void backupCheckCountsEveryClaim_data();
    void backupCheckCountsEveryClaim();

private:
    // A register with two claims (one with its original), backed up to
    // `m_backup`; then a third claim that only the current register holds.
    void prepare();
    Ledger& ledger() { return *m_ledger; }

    std::unique_ptr<testing_support::TempFolder> m_folder;
    std::unique_ptr<Ledger> m_ledger;
    QString m_backup;
    QString m_keep;
};

void TestRegisterRestore::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    m_ledger = std::make_unique<Ledger>(m_folder->file(QStringLiteral("DB/m.db")),
                                        testing_support::fixedNow);
    m_ledger->open();
    m_backup = m_folder->file(QStringLiteral("old.bak"));
    m_keep = m_folder->file(QStringLiteral("DB/m-before-restore.db"));
}

void TestRegisterRestore::cleanup()
{
    m_ledger.reset();
    m_folder.reset();
}

void TestRegisterRestore::prepare()
{
    const Ledger::OriginalFile original{QStringLiteral("a.pdf"), QByteArray("%PDF-1.7 the bytes")};
    QVERIFY(ledger().insertClaimOnce(claim(QStringLiteral("10000001")), &original).empty());
    QVERIFY(ledger().insertClaimOnce(claim(QStringLiteral("10000002"))).empty());
    ListedInvoice listed;
    listed.code = QStringLiteral("033001900211");
    listed.number = QStringLiteral("10000002");
    listed.status = QStringLiteral("正常");
    ledger().importList(QStringLiteral("清单.xlsx"), QString(64, QLatin1Char('a')), {listed});
    QVERIFY(ledger().backup(m_backup));
    QVERIFY(ledger().insertClaimOnce(claim(QStringLiteral("10000003"))).empty());
}

void TestRegisterRestore::backupOfThisProgramLeavesNothingOut()
{
    prepare();
    QCOMPARE(RegisterRestore::leftOut(m_backup), QStringList());
    QVERIFY(ledger().restore(m_backup, m_keep));
    QCOMPARE(ledger().findClaimDate("033001900211", "10000001").size(), size_t(1));
    QVERIFY(ledger().findClaimDate("033001900211", "10000003").empty());
    const auto original = ledger().findOriginal("033001900211", "10000001");
    QVERIFY(original);
    QCOMPARE(original->bytes, QByteArray("%PDF-1.7 the bytes"));
    // The claim and what the platform's list says of it.
    QCOMPARE(ledger().logOf("033001900211", "10000002").size(), size_t(1));
    QStringList listed;
    ledger().listed({}, {},
                    [&listed](const ListedInvoice& i) { listed << i.key() + ' ' + i.status; });
    QCOMPARE(listed, QStringList{"033001900211/10000002 正常"});
    QCOMPARE(ledger().listImports(5).size(), size_t(1));
    // The kept register holds what was there before.
    QCOMPARE(Ledger(m_keep).findClaimDate("033001900211", "10000003").size(), size_t(1));
}

void TestRegisterRestore::hostileSchemaLeftOut_data()
{
    QTest::addColumn<QByteArray>("planted");
    QTest::addColumn<QStringList>("named");
    QTest::newRow("triggers that swallow claims and the log")
        << QByteArray("create trigger drop_claims before insert on FpMain begin "
                      "select raise(ignore); end;"
                      "create trigger drop_log after insert on FpLog begin "
                      "delete from FpLog; end;")
        << QStringList{"触发器 drop_claims", "触发器 drop_log"};
    QTest::newRow("a recorded step the tables do not bear out")
        << QByteArray("drop table FpClaimInfo; drop table FpLog;")
        << QStringList{QStringLiteral("架构版本 %1 与内容不符（缺少表 FpLog、表 FpClaimInfo）")
                           .arg(schema::kLatest)};
    QTest::newRow("a table, a column and a view of others")
        << QByteArray("create table Extra(x); alter table FpMain add column note varchar;"
                      "create view Everything as select * from FpMain;"
                      "drop view FpRecheckLast; create view FpRecheckLast as "
                      "select fpcode, fpnum, '正常' as state, '' as at from FpMain;")
        << QStringList{"表 FpMain 的列 note", "表 Extra", "视图 Everything", "视图 FpRecheckLast"};
    QTest::newRow("a newer program's step")
        << QByteArray("pragma user_version = 99")
        << QStringList{QStringLiteral("架构版本 99（本程序为 %1）").arg(schema::kLatest)};
}

// The backup's extra objects are named before the restore and never reach
// the register: afterwards a claim is stored and logged, and its duplicate
// is refused, as in a register the program made.
void TestRegisterRestore::hostileSchemaLeftOut()
{
    QFETCH(QByteArray, planted);
    QFETCH(QStringList, named);
    prepare();
    rawExec(m_backup, planted);
    QCOMPARE(RegisterRestore::leftOut(m_backup), named);
    QCOMPARE(Ledger::figuresOf(m_backup).leftOut, named);

    const Result<void> done = ledger().restore(m_backup, m_keep);
    QVERIFY2(done, qPrintable(done ? QString() : done.error()));
    const QString path = ledger().path();
    QCOMPARE(countOf(path, "select count(*) from sqlite_master where type = 'trigger'"), qint64(0));
    QCOMPARE(countOf(path, "select count(*) from sqlite_master where name in ('Extra', "
                           "'Everything')"),
             qint64(0));
    QCOMPARE(countOf(path, "pragma user_version"), qint64(schema::kLatest));
    QCOMPARE(countOf(path, "select count(*) from FpRecheckLast"), qint64(0));

    QVERIFY(ledger().insertClaimOnce(claim(QStringLiteral("10000004"))).empty());
    QCOMPARE(ledger().findClaimDate("033001900211", "10000004").size(), size_t(1));
    QCOMPARE(ledger().logOf("033001900211", "10000004").size(), size_t(1));
    QCOMPARE(ledger().insertClaimOnce(claim(QStringLiteral("10000004"))).size(), size_t(1));
    QCOMPARE(ledger().insertClaimOnce(claim(QStringLiteral("10000001"))).size(), size_t(1));
}

void TestRegisterRestore::refusedBackups_data()
{
    QTest::addColumn<QByteArray>("planted");
    QTest::addColumn<QString>("reason");
    QTest::newRow("an original changed after it was kept")
        << QByteArray("update FpFile set content = cast('%PDF-1.7 other' as blob)")
        << QStringLiteral("备份中发票 033001900211/10000001 的原件与登记时的 SHA-256 不符");
    QTest::newRow("an original stored as text")
        << QByteArray("update FpFile set content = cast(content as text)")
        << QStringLiteral("备份中表 FpFile 第 1 行的 content 不是二进制内容");
    QTest::newRow("a claim id that is no number")
        << QByteArray("update FpFile set claimid = 'one'")
        << QStringLiteral("备份中表 FpFile 第 1 行的 claimid 不是整数");
    QTest::newRow("a blob for a name")
        << QByteArray("update FpMain set claimant = x'00ff' where fpnum = '10000002'")
        << QStringLiteral("备份中表 FpMain 第 2 行的 claimant 是二进制内容，应为文字或数字");
    QTest::newRow("claim info twice for one invoice")
        << QByteArray("drop index FpClaimInfo_invoice; insert into FpClaimInfo(fpcode, fpnum) "
                      "select fpcode, fpnum from FpClaimInfo")
        << QStringLiteral("UNIQUE constraint failed");
    QTest::newRow("the platform's list naming an invoice twice")
        << QByteArray("drop index FpListed_invoice; insert into FpListed(fpcode, fpnum) "
                      "select fpcode, fpnum from FpListed")
        << QStringLiteral("UNIQUE constraint failed");
}

// A backup whose rows cannot be taken as they are is refused with its
// reason, and the register stays as it was.
void TestRegisterRestore::refusedBackups()
{
    QFETCH(QByteArray, planted);
    QFETCH(QString, reason);
    prepare();
    rawExec(m_backup, planted);
    const Result<void> done = ledger().restore(m_backup, m_keep);
    QVERIFY(!done);
    QVERIFY2(done.error().contains(reason), qPrintable(done.error()));
    QCOMPARE(ledger().findClaimDate("033001900211", "10000003").size(), size_t(1));
    QVERIFY(!QFileInfo::exists(m_keep));
    QCOMPARE(QDir(QFileInfo(ledger().path()).path()).entryList({"m-restoring-*"}), QStringList());
}

// A register from before the unique index may hold an invoice twice: it is
// restored whole, and the index waits, as at start.
void TestRegisterRestore::olderRegisterWithTwiceStoredInvoice()
{
    prepare();
    rawExec(m_backup, "drop index FpMain_invoice_once; insert into FpMain(fpcode, fpnum, "
                      "claimdate) values('033001900211', '10000002', '20210321')");
    QVERIFY(ledger().restore(m_backup, m_keep));
    QCOMPARE(ledger().findClaimDate("033001900211", "10000002").size(), size_t(2));
    QCOMPARE(ledger().invoicesStoredTwice().size(), 1);
}

void TestRegisterRestore::stoppedRestoreLeavesTheRegister()
{
    prepare();
    rawExec(m_backup, "with recursive n(i) as (select 1 union all select i + 1 from n "
                      "where i < 2000) insert into FpLog(action, fpcode, fpnum) "
                      "select '报销', '1', i from n");
    std::atomic<bool> stop{false};
    int seen = 0;
    const Ledger::CopyControl control{[&](int permille) {
                                          seen = permille;
                                          stop = true;
                                      },
                                      &stop};
    const Result<void> done = ledger().restore(m_backup, m_keep, control);
    QVERIFY(!done);
    QCOMPARE(done.error(), Ledger::kCopyCancelled);
    QVERIFY(seen > 0 && seen < 1000);
    QCOMPARE(ledger().findClaimDate("033001900211", "10000003").size(), size_t(1));
    QVERIFY(!QFileInfo::exists(m_keep));
}

void TestRegisterRestore::backupCheckCountsEveryClaim_data()
{
    QTest::addColumn<qint64>("claims"); // what the register held when the copy was made
    QTest::addColumn<bool>("whole");
    QTest::newRow("as many") << qint64(2) << true;
    QTest::newRow("the copy holds fewer") << qint64(3) << false;
    QTest::newRow("the copy holds more") << qint64(1) << false;
}

// A copy is whole only when it holds exactly the register's claims.
void TestRegisterRestore::backupCheckCountsEveryClaim()
{
    QFETCH(qint64, claims);
    QFETCH(bool, whole);
    prepare(); // the backup holds two claims
    bool passed = true;
    try {
        SqliteStore::checkCopy(m_backup, claims);
    } catch (const LedgerError&) {
        passed = false;
    }
    QCOMPARE(passed, whole);
}

QTEST_GUILESS_MAIN(TestRegisterRestore)
#include "test_register_restore.moc"
