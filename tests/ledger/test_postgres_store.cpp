// The register on a PostgreSQL server: what the file cannot do (a unique
// invoice under racing clerks), its backup as a file, the import, failures.
#include "capture/invoice_form.h"
#include "history/archive_package.h"
#include "ledger/display_rule.h"
#include "ledger/ledger.h"
#include "ledger/ledger_error.h"
#include "ledger/pg_connection.h"
#include "ledger/postgres_store.h"
#include "ledger/register_copy.h"
#include "ledger/schema.h"
#include "ledger/sqlite_connection.h"
#include "ledger/sqlite_statement.h"
#include "support/capture_harness.h"
#include "support/einvoice_files.h"
#include "support/postgres_cluster.h"
#include "support/test_support.h"
#include "support/widgets.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <signal.h>

using F = FpInfoWindow;
using testing_support::formField;
namespace {

// Every function the register's steps made, whichever role made it.
void dropServerFunctions(PgConnection& db)
{
    for (const auto& row :
         db.exec("select oid::regprocedure::text from pg_proc where proname like 'kovira\\_%' "
                 "and pronamespace = to_regnamespace(current_schema())"))
        db.exec(QStringLiteral("drop function if exists %1 cascade")
                    .arg(row.at(0))
                    .toUtf8()
                    .constData());
}

// The statements of the README's SQL block that holds `marker`, as printed.
QStringList readmeStatements(const QString& marker)
{
    QFile readme(QStringLiteral(KOVIRA_README));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    static const QRegularExpression block(QStringLiteral("```sql\\n(.*?)```"),
                                          QRegularExpression::DotMatchesEverythingOption);
    for (auto m = block.globalMatch(text); m.hasNext();) {
        const QString sql = m.next().captured(1);
        if (!sql.contains(marker))
            continue;
        QStringList statements;
        for (const QString& s : sql.split(QLatin1Char(';')))
            if (!s.trimmed().isEmpty())
                statements << s.simplified();
        return statements;
    }
    return {};
}

Ledger::Claim claim(const QString& code, const QString& number, const QString& amount = "100.00")
{
    return {code,
            number,
            amount,
            QStringLiteral("20210316"),
            QStringLiteral("x"),
            "张三",
            "20210320",
            "李四",
            QString(),
            QString()};
}

const Ledger::SearchCriteria kEverything{{}, {}, {}, {}, "0", "9", "0", "9"};

} // namespace

class TestPostgresStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void duplicateRefusedByIndex();
    void racingClerksClaimOnce();
    void twoFormsOneRegister();
    void backupIsAFileLedger();
    void backupCopiesEveryColumn();
    void backupIsOneSnapshot();
    void archiveOfAServerRegister();
    void importCopiesAndReportsDuplicates();
    void originalsGoWithBackupAndImport();
    void rolesDecideWhoMayRevoke();
    void olderServerGainsTheOneLogWriter();
    void passwordInUrlRefused();
    void urlNeverEchoed();
    void utf8WhateverTheUrlSays();
    void missingIndexMadeAtStart();
    void storedTwiceRefusesStart();
    void onlyTheInvoiceIndexMeansClaimed();
    void claimWaitsForImport();
    void importKeepsNullAndRefusesInexactValues();
    void statementTimeLimit_data();
    void statementTimeLimit();
    void keptConnectionSurvivesRestart();
    void serverDownFailsWithinTimeout();

private:
    Ledger ledger() const { return Ledger::onServer(m_cluster->url()); }

    std::unique_ptr<testing_support::PostgresCluster> m_cluster;
    testing_support::TempFolder m_folder;
};

void TestPostgresStore::initTestCase()
{
    m_cluster = std::make_unique<testing_support::PostgresCluster>();
    QVERIFY2(m_cluster->ok(), qPrintable(m_cluster->error()));
}

void TestPostgresStore::init()
{
    if (!m_cluster->ok())
        return;
    PgConnection(m_cluster->url(), 5).exec("drop table if exists FpMain");
    for (const char* table : {"FpFile", "FpRevoked", "FpLog", "FpClaimInfo", "FpClaimNo",
                              "FpRecheck", "FpListImport", "FpListed", "FpMailTaken"})
        PgConnection(m_cluster->url(), 5)
            .exec(QStringLiteral("drop table if exists %1 cascade")
                      .arg(table)
                      .toLatin1()
                      .constData());
    // The server's functions go with the tables: a test may have made them as another role.
    PgConnection db(m_cluster->url(), 5);
    dropServerFunctions(db);
    ledger().create();
}

void TestPostgresStore::duplicateRefusedByIndex()
{
    ledger().insertClaim(claim("033001", "0012"));
    QVERIFY_EXCEPTION_THROWN(ledger().insertClaim(claim("033001", "0012")), DuplicateClaim);
    ledger().insertClaim(claim("", "26612000001370829031")); // empty code, as fully digital
    QVERIFY_EXCEPTION_THROWN(ledger().insertClaim(claim("", "26612000001370829031")),
                             DuplicateClaim);
    QCOMPARE(ledger().search(kEverything).size(), size_t(2));
}

void TestPostgresStore::racingClerksClaimOnce()
{
    for (int round = 0; round < 10; ++round) {
        const QString number = QString::number(9000 + round);
        std::atomic<int> ready{0};
        std::atomic<int> stored{0};
        std::atomic<int> duplicates{0};
        const auto clerk = [&] {
            const Ledger mine = ledger();
            ++ready;
            while (ready < 2) {
            }
            try {
                mine.insertClaim(claim("033001", number));
                ++stored;
            } catch (const DuplicateClaim&) {
                ++duplicates;
            }
        };
        std::thread a(clerk);
        std::thread b(clerk);
        a.join();
        b.join();
        QCOMPARE(stored.load(), 1);
        QCOMPARE(duplicates.load(), 1);
    }
    QCOMPARE(ledger().search(kEverything).size(), size_t(10));
}

// Two computers, one register: a claim made at one is refused at the other.
void TestPostgresStore::twoFormsOneRegister()
{
    testing_support::CaptureHarness a(ledger()), b(ledger());
    for (testing_support::CaptureHarness* computer : {&a, &b}) {
        computer->capture.enterManualMode();
        FpInfoWindow* form = &computer->form;
        formField(form, F::FieldCode)->setText("033001");
        formField(form, F::FieldNumber)->setText("0012");
        formField(form, F::FieldIssueDate)->setText("20210316");
        formField(form, F::FieldClaimant)->setText("张三");
        formField(form, F::FieldClaimDate)->setText("20210320");
        form->saveFP();
    }
    QCOMPARE(a.ui.notices.lastText(), QStringLiteral("添加成功！"));
    QCOMPARE(b.ui.notices.lastText(), QStringLiteral("该发票已于20210320完成报销！"));
    QCOMPARE(ledger().findClaimDate("033001", "0012").size(), size_t(1));
}

void TestPostgresStore::backupIsAFileLedger()
{
    ledger().insertClaim(claim("1", "1", "100"));
    ledger().insertClaim(claim("2", "2", "abc"));
    ledger().insertClaim(claim("3", "3", ""));
    const QString target = m_folder.file(QStringLiteral("server.bak"));
    QVERIFY(ledger().backup(target).ok());

    const Ledger file(target);
    file.verify(); // a sound ledger with its table
    const auto rows = file.search(kEverything);
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(display::text(rows[0][2], display::NullAs::None), QStringLiteral("100.0"));
    QCOMPARE(rows[0][2].kind, StoredValue::Kind::Real);
    QCOMPARE(rows[1][2].text, QStringLiteral("abc"));
    QCOMPARE(rows[2][2].kind, StoredValue::Kind::Text);
    // The program itself goes on with it: the next claim after the copied ones.
    file.insertClaim(claim("4", "4"));
    QCOMPARE(file.search(kEverything).size(), size_t(4));
}

// A backup reads page after page, the originals apart; a claim stored while
// it reads (with its original and log row) is in none of its tables.
void TestPostgresStore::backupIsOneSnapshot()
{
    PgConnection(m_cluster->url(), 5)
        .exec("insert into FpMain(fpcode, fpnum, claimant, claimdate) select '1', g::text, 'a', "
              "'20261201' from generate_series(1, 2100) g");
    // Small files read together, a large one alone, in pieces; every byte value.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    const Ledger::OriginalFile small{QStringLiteral("s.xml"), bytes};
    const Ledger::OriginalFile empty{QStringLiteral("e.xml"), QByteArray("")};
    QVERIFY(ledger().insertClaimOnce(claim("2", "2"), &small).empty());
    QVERIFY(ledger().insertClaimOnce(claim("2", "3"), &empty).empty());
    const Ledger::OriginalFile big{QStringLiteral("a.pdf"), QByteArray(9 * 1024 * 1024, 'p')};
    QVERIFY(ledger().insertClaimOnce(claim("2", "1"), &big).empty());
    const Ledger::OriginalFile late{QStringLiteral("b.pdf"), QByteArray("%PDF-late")};
    bool claimedMeanwhile = false;
    std::vector<int> progress;
    Ledger::CopyControl control;
    control.progress = [&](int permille) {
        progress.push_back(permille);
        if (!claimedMeanwhile) {
            claimedMeanwhile = true;
            QVERIFY(ledger().insertClaimOnce(claim("3", "1"), &late).empty());
        }
    };
    const QString target = m_folder.file(QStringLiteral("snapshot.bak"));
    // Each statement well within a limit of 1 s, however large the register.
    const auto done = RegisterCopy(m_cluster->url(), 5, 1).backup(target, control);
    QVERIFY2(done.ok(), qPrintable(done.error()));
    QVERIFY(claimedMeanwhile);
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    QCOMPARE(progress.back(), 1000);

    const Ledger file(target);
    QCOMPARE(Ledger::figuresOf(target).claims, qint64(2103));
    QCOMPARE(file.findOriginal("2", "1")->bytes, big.bytes);
    QCOMPARE(file.findOriginal("2", "2")->bytes, small.bytes);
    QVERIFY(file.findOriginal("2", "3")->bytes.isEmpty());
    QVERIFY(file.findClaimByInvoice("3", "1").empty());
    QVERIFY(!file.findOriginal("3", "1"));
    QVERIFY(file.logOf("3", "1").empty());
    QCOMPARE(Ledger::figuresOf(target).originals, qint64(3));
    QCOMPARE(ledger().findClaimByInvoice("3", "1").size(), size_t(1)); // the server has it
}

// The archive package of a server register holds what a file's holds, and verifies.
void TestPostgresStore::archiveOfAServerRegister()
{
    testing_support::XmlSample sample;
    const Ledger::OriginalFile original{QStringLiteral("a.xml"), sample.bytes()};
    // Claimed as the invoice says: the verifier reads its date and amount.
    Ledger::Claim asIssued = claim("", sample.number, QStringLiteral("20000.00"));
    asIssued.kpdate = QStringLiteral("20241205");
    QVERIFY(ledger().insertClaimOnce(asIssued, &original).empty());
    QVERIFY(ledger().insertClaimOnce(claim("033001", "1")).empty());
    const QString path = m_folder.file(QStringLiteral("server.zip"));
    const Result<int> done = ArchivePackage::write(ledger(), kEverything, {}, path);
    QVERIFY2(done.ok(), qPrintable(done.ok() ? QString() : done.error()));
    QCOMPARE(*done, 2);
    QCOMPARE(ArchivePackage::verify(path), QStringList());
}

// Claims that differ in every column, one with every optional column NULL:
// the backup holds each value as the server does.
void TestPostgresStore::backupCopiesEveryColumn()
{
    const char* const columns = "id, data1, fptype, fpcode, fpnum, ttamount, kpdate, chkcode, "
                                "unknownchkcode, claimant, claimdate, chker, chkdate, remark";
    PgConnection db(m_cluster->url(), 5);
    db.exec(QStringLiteral("insert into FpMain(%1) values "
                           "(7, 'd1', '10', 'c1', 'n1', '100.00', '20210316', 'k1', 'u1', "
                           "'张三', '20210320', '李四', '2021-03-21', '差旅'), "
                           "(9, 'd2', '04', 'c2', 'n2', 'abc', '20220101', 'k2', 'u2', "
                           "'王五', '20220105', 'Zhao', '2022-01-06', 'O''Brien \\ %%'), "
                           "(12, null, null, 'c3', 'n3', null, null, null, null, null, null, "
                           "null, null, null)")
                .arg(QLatin1String(columns))
                .toUtf8()
                .constData());
    const auto server = db.exec(QStringLiteral("select %1 from FpMain order by id")
                                    .arg(QLatin1String(columns))
                                    .toUtf8()
                                    .constData());
    const QString target = m_folder.file(QStringLiteral("every-column.bak"));
    QVERIFY(ledger().backup(target).ok());

    SqliteConnection file(target, SqliteConnection::Mode::ReadOnly);
    SqliteStatement read(file, QStringLiteral("select %1 from FpMain order by id")
                                   .arg(QLatin1String(columns))
                                   .toUtf8()
                                   .constData());
    size_t row = 0;
    while (read.step()) {
        QVERIFY(row < server.size());
        for (int c = 0; c < 14; ++c) {
            const QString& expected = server[row][static_cast<size_t>(c)];
            const StoredValue stored = read.column(c);
            const QString where = QStringLiteral("row %1 column %2").arg(row).arg(c);
            if (expected.isNull()) {
                QVERIFY2(stored.kind == StoredValue::Kind::Null, qPrintable(where));
            } else if (c == 5) { // the amount, as the file's REAL affinity keeps it
                QVERIFY2(stored == PostgresStore::amount(expected), qPrintable(where));
            } else {
                QCOMPARE(display::text(stored, display::NullAs::None), expected);
            }
        }
        ++row;
    }
    QCOMPARE(row, server.size());
}

void TestPostgresStore::importCopiesAndReportsDuplicates()
{
    PgConnection(m_cluster->url(), 5).exec("drop table if exists FpMain");
    const Ledger source(m_folder.file(QStringLiteral("DB/import.db")));
    source.create();
    // A file of before the unique index, which may hold an invoice twice.
    SqliteConnection(source.path(), SqliteConnection::Mode::OpenExisting)
        .exec("drop index FpMain_invoice_once");
    source.insertClaim(claim("1", "1", "12.50"));
    source.insertClaim(claim("2", "2"));
    source.insertClaim(claim("1", "1"));
    source.insertClaim(claim("", "26612000001370829031"));

    const RegisterCopy server(m_cluster->url(), 5);
    const auto report = server.importFrom(source.path());
    QCOMPARE(report.copied, 3);
    QCOMPARE(report.skipped, QStringList{"1/1 (row 3)"});
    const auto rows = ledger().search(kEverything);
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(display::text(rows[0][2], display::NullAs::None), QStringLiteral("12.5"));
    QCOMPARE(rows[2][1].text, QStringLiteral("26612000001370829031"));
    ledger().insertClaim(claim("5", "5")); // new ids go on after the copied ones

    try {
        server.importFrom(source.path());
        QFAIL("imported into a table that holds rows");
    } catch (const LedgerError& e) {
        QVERIFY(e.message().contains(QStringLiteral("already holds rows")));
    }
}

// The kept files travel with the claims: into a backup file, and from a
// file ledger into the server.
void TestPostgresStore::originalsGoWithBackupAndImport()
{
    QByteArray bytes;
    for (int i = 0; i < 300; ++i)
        bytes += char(i % 256);
    const Ledger::OriginalFile original{QStringLiteral("发票.ofd"), bytes};
    QVERIFY(ledger().insertClaimOnce(claim("", "24322000000489101796"), &original).empty());
    // The platform's list goes with them.
    ListedInvoice listed;
    listed.number = QStringLiteral("24322000000489101796");
    listed.issueDate = QStringLiteral("20210316");
    listed.total = QStringLiteral("100.00");
    listed.status = QStringLiteral("正常");
    listed.booking = QStringLiteral("已入账（扣税）");
    ledger().importList(QStringLiteral("清单.xlsx"), QString(64, QLatin1Char('e')), {listed});

    const QString target = m_folder.file(QStringLiteral("originals.bak"));
    QVERIFY(ledger().backup(target).ok());
    const Ledger file(target);
    QCOMPARE(file.findOriginal("", "24322000000489101796")->bytes, bytes);

    QCOMPARE(ledger().revokeClaim("", "24322000000489101796", QStringLiteral("重复")), 1);
    // Claimed again without a file: the revoked claim's original is not this claim's.
    QVERIFY(ledger().insertClaimOnce(claim("", "24322000000489101796")).empty());
    QVERIFY(!ledger().findOriginal("", "24322000000489101796"));
    QCOMPARE(ledger().revokeClaim("", "24322000000489101796", QStringLiteral("重复")), 1);
    QVERIFY(ledger().insertClaimOnce(claim("", "24322000000489101796"), &original).empty());
    QVERIFY(ledger().backup(target).ok()); // again, with revoked claims and five log rows
    const auto logged = Ledger(target).logOf("", "24322000000489101796");
    QCOMPARE(logged.size(), size_t(5));
    QCOMPARE(logged[1].reason, QStringLiteral("重复"));
    QCOMPARE(logged[1].role, QStringLiteral("kovira")); // the server's role, kept in the file
    QCOMPARE(Ledger(target).findOriginal("", "24322000000489101796")->bytes, bytes);
    const auto keptList = [](const Ledger& l) {
        QStringList kept;
        l.listed({}, {}, [&kept](const ListedInvoice& i) {
            kept << i.key() + '|' + i.total + '|' + i.booking + '|' + i.importedAt;
        });
        for (const Ledger::ListImport& i : l.listImports(5))
            kept << i.fileName + '|' + i.sha256 + '|' + QString::number(i.rows) + '|' + i.at;
        return kept;
    };
    const QStringList list = keptList(ledger());
    QCOMPARE(list.size(), 2);
    QCOMPARE(keptList(Ledger(target)), list);
    int revokedRows = 0;
    Ledger(target).searchRevoked(kEverything, [&](const Ledger::SearchRow&) { ++revokedRows; });
    QCOMPARE(revokedRows, 2);

    for (const char* table : {"FpMain", "FpFile", "FpRevoked", "FpLog", "FpListImport", "FpListed"})
        PgConnection(m_cluster->url(), 5)
            .exec(QStringLiteral("drop table %1").arg(table).toLatin1().constData());
    const auto report = RegisterCopy(m_cluster->url(), 5).importFrom(target);
    QVERIFY2(report.unstorable.isEmpty(), qPrintable(report.unstorable.join(", ")));
    QCOMPARE(report.copied, 1);
    const auto back = ledger().findOriginal("", "24322000000489101796");
    QVERIFY(back);
    QCOMPARE(back->name, original.name);
    QCOMPARE(back->bytes, bytes);
    QCOMPARE(ledger().logOf("", "24322000000489101796").size(), size_t(5)); // none logged anew
    QCOMPARE(keptList(ledger()), list);
    revokedRows = 0;
    ledger().searchRevoked(kEverything, [&](const Ledger::SearchRow&) { ++revokedRows; });
    QCOMPARE(revokedRows, 2);
}

// The grants of the README: clerks may claim, supervisors may also revoke and
// correct; nobody may change the log. The server's refusal is the message.
void TestPostgresStore::rolesDecideWhoMayRevoke()
{
    PgConnection admin(m_cluster->url(), 5);
    for (const char* role :
         {"zhang", "li", "kovira_clerks", "kovira_supervisors", "kovira_owner"}) {
        const QByteArray name(role);
        if (!admin.exec("select 1 from pg_roles where rolname = $1", {QString::fromLatin1(name)})
                 .empty()) {
            admin.exec(QByteArray("drop owned by " + name).constData());
            admin.exec(QByteArray("drop role " + name).constData());
        }
    }
    const auto urlOf = [this](const char* user) {
        return QString(m_cluster->url())
            .replace("user=kovira", QStringLiteral("user=%1").arg(user));
    };
    // The tables belong to a role of their own, which is no superuser and may
    // not make roles: the program's first start as that role makes them.
    admin.exec("create role kovira_owner login");
    admin.exec("grant create on schema public to kovira_owner");
    for (const char* table :
         {"FpMain", "FpFile", "FpRevoked", "FpLog", "FpClaimInfo", "FpClaimNo", "FpRecheck",
          "FpListImport", "FpListed", "FpMailTaken", "KoviraSchema"})
        admin.exec(
            QStringLiteral("drop table if exists %1 cascade").arg(table).toLatin1().constData());
    dropServerFunctions(admin);
    Ledger::onServer(urlOf("kovira_owner")).create();

    // The README's two blocks, exactly as printed: the roles by their
    // administrator, the grants by the tables' owner.
    const QStringList roles = readmeStatements(QStringLiteral("create role kovira_clerks"));
    const QStringList grants = readmeStatements(QStringLiteral("grant select, insert on FpMain"));
    QVERIFY(!roles.isEmpty() && !grants.isEmpty());
    for (const QString& statement : roles)
        admin.exec(statement.toUtf8().constData());
    PgConnection owner(urlOf("kovira_owner"), 5);
    for (const QString& statement : grants)
        owner.exec(statement.toUtf8().constData());

    const Ledger clerk = Ledger::onServer(urlOf("zhang"));
    const Ledger supervisor = Ledger::onServer(urlOf("li"));
    clerk.create(); // a clerk's start: every table is there, nothing is made
    const Ledger::OriginalFile original{QStringLiteral("a.pdf"), QByteArray("%PDF-1.7")};
    QVERIFY(clerk.insertClaimOnce(claim("033001", "1"), &original).empty());
    QVERIFY(clerk.insertClaimOnce(claim("033001", "2")).empty());
    QCOMPARE(clerk.findOriginal("033001", "1")->bytes, original.bytes);
    const auto claimed = clerk.logOf("033001", "1");
    QCOMPARE(claimed.size(), size_t(1));
    QCOMPARE(claimed[0].role, QStringLiteral("zhang")); // the server's word, not the program's
    for (const auto& attempt : std::vector<std::function<void()>>{
             [&] { clerk.revokeClaim("033001", "1", QStringLiteral("错")); },
             [&] {
                 clerk.correctClaim("033001", "1", {"a", "b", "c"});
             }}) {
        try {
            attempt();
            QFAIL("a clerk changed a claim");
        } catch (const LedgerError& e) {
            QVERIFY2(e.noticeText().contains(QStringLiteral("fpmain")), // in the server's language
                     qPrintable(e.noticeText()));
        }
    }
    QCOMPARE(clerk.findClaimByInvoice("033001", "1").size(), size_t(1));
    QCOMPARE(supervisor.revokeClaim("033001", "1", QStringLiteral("错")), 1);
    QCOMPARE(supervisor.correctClaim("033001", "2", {"张三", "李四", "改"}), 1);
    const auto revoked = supervisor.logOf("033001", "1");
    QCOMPARE(revoked.size(), size_t(2));
    QCOMPARE(revoked[1].role, QStringLiteral("li"));
    QCOMPARE(revoked[1].action, Ledger::kRevokeAction);
    QCOMPARE(revoked[1].reason, QStringLiteral("错"));
    QCOMPARE(supervisor.logOf("033001", "2").at(1).newValues, QStringLiteral("备注：改"));
    // The department and category: a supervisor's correction, logged by the server.
    QVERIFY_EXCEPTION_THROWN(
        clerk.correctClaim("033001", "2", {"张三", "李四", "改", "销售部", "差旅费"}), LedgerError);
    QCOMPARE(supervisor.correctClaim("033001", "2", {"张三", "李四", "改", "销售部", "差旅费"}), 1);
    const auto booked = supervisor.logOf("033001", "2").back();
    QCOMPARE(booked.role, QStringLiteral("li"));
    QCOMPARE(booked.action, Ledger::kCorrectAction);
    QCOMPARE(booked.newValues, QStringLiteral("部门：销售部；费用类别：差旅费"));
    // An earlier claim's unknown total: a supervisor's to supply, once.
    const Ledger::Correction total{"033001", "2",     {"张三", "李四", "改", "销售部", "差旅费"},
                                   "100.00", "13.00", "113.00"};
    QVERIFY_EXCEPTION_THROWN(clerk.correctClaims({total}), LedgerError);
    QCOMPARE(supervisor.correctClaims({total}), 1);
    QCOMPARE(supervisor.logOf("033001", "2").back().newValues,
             QStringLiteral("不含税金额：100.00；税额：13.00；价税合计：113.00"));
    QCOMPARE(supervisor.correctClaims({total}), 0); // known now: nothing to supply
    // A blockchain invoice's link, kept by the server for the clerk's own
    // claim; anything but the tax bureau's link is refused.
    Ledger::Claim linked = claim("144032209110", "29554063");
    linked.link =
        QStringLiteral("https://bcfp.shenzhen.chinatax.gov.cn/verify/scan?bill_num=29554063");
    QVERIFY(clerk.insertClaimOnce(linked).empty());
    QCOMPARE(admin.exec("select link from FpClaimInfo where fpnum = '29554063'").at(0).at(0),
             linked.link);
    Ledger::Claim elsewhere = claim("144032209110", "29554064");
    elsewhere.link = QStringLiteral("https://example.com/?bill_num=29554064");
    QVERIFY_EXCEPTION_THROWN(clerk.insertClaimOnce(elsewhere), LedgerError);
    // A clerk's re-check is kept and its change logged by the server.
    QCOMPARE(clerk.recordRecheck("033001", "2", Ledger::kStateReversed, QStringLiteral("已红冲")),
             Ledger::kStateNormal);
    const auto rechecked = clerk.logOf("033001", "2").back();
    QCOMPARE(rechecked.action, Ledger::kRecheckAction);
    QCOMPARE(rechecked.role, QStringLiteral("zhang"));
    QCOMPARE(rechecked.newValues, QStringLiteral("核验状态：红冲"));
    // The platform's list: a supervisor's to import, through the owner's
    // function, which checks each row and flags the claim it reverses.
    ListedInvoice reversed;
    reversed.code = QStringLiteral("033001");
    reversed.number = QStringLiteral("1");
    reversed.issueDate = QStringLiteral("20210316");
    reversed.total = QStringLiteral("100.00");
    reversed.status = QStringLiteral("已作废");
    const QString digest(64, QLatin1Char('a'));
    QVERIFY_EXCEPTION_THROWN(clerk.importList(QStringLiteral("l.xlsx"), digest, {reversed}),
                             LedgerError);
    QVERIFY(clerk.insertClaimOnce(claim("033001", "10")).empty());
    reversed.number = QStringLiteral("10");
    const auto listFlags = supervisor.importList(QStringLiteral("l.xlsx"), digest, {reversed});
    QCOMPARE(listFlags.size(), size_t(1));
    QCOMPARE(listFlags[0].before, Ledger::kStateNormal);
    QCOMPARE(listFlags[0].state, Ledger::kStateVoided);
    const auto voided = clerk.logOf("033001", "10").back();
    QCOMPARE(voided.reason, QStringLiteral("发票清单：已作废"));
    QCOMPARE(voided.role, QStringLiteral("li"));
    QCOMPARE(clerk.listImports(5).at(0).rows, qint64(1));
    ListedInvoice planted = reversed;
    planted.number = QStringLiteral("12'; drop table FpMain; --");
    QVERIFY_EXCEPTION_THROWN(supervisor.importList(QStringLiteral("l.xlsx"), digest, {planted}),
                             LedgerError);
    planted = reversed;
    planted.total = QStringLiteral("1e9");
    QVERIFY_EXCEPTION_THROWN(supervisor.importList(QStringLiteral("l.xlsx"), digest, {planted}),
                             LedgerError);
    QVERIFY_EXCEPTION_THROWN(supervisor.importList(QStringLiteral("l.xlsx"), "x", {reversed}),
                             LedgerError);
    QCOMPARE(admin.exec("select count(*) from FpListed").at(0).at(0), QStringLiteral("1"));
    // The mails a clerk's collector took, kept by the owner's function.
    clerk.markMailsTaken(QStringLiteral("f@h/INBOX"), 9, {5, 6}, Ledger::kMailClaimed);
    QCOMPARE(supervisor.mailsTaken(QStringLiteral("f@h/INBOX"), 9), (std::vector<quint32>{5, 6}));
    // A clerk's claim through a doubt: the service's amount kept, the answer
    // logged by the server.
    Ledger::Claim doubted = claim("033001", "6");
    doubted.doubts = QStringList{QStringLiteral("金额存疑：二维码 100.00，核验 90.00，仍报销")};
    doubted.checkedAmount = QStringLiteral("90.00");
    QVERIFY(clerk.insertClaimOnce(doubted).empty());
    const auto doubtLog = clerk.logOf("033001", "6");
    QCOMPARE(doubtLog.size(), size_t(2));
    QCOMPARE(doubtLog[1].action, Ledger::kDoubtAction);
    QCOMPARE(doubtLog[1].role, QStringLiteral("zhang"));
    QCOMPARE(admin.exec("select checkedamount from FpClaimInfo where fpnum = '6'").at(0).at(0),
             QStringLiteral("90.00"));
    // What a claim paid, kept by the server's function, which checks the sum.
    Ledger::Claim paid = claim("033001", "7");
    paid.beforeTax = QStringLiteral("100.00");
    paid.tax = QStringLiteral("13.00");
    paid.withTax = QStringLiteral("113.00");
    QVERIFY(clerk.insertClaimOnce(paid).empty());
    QCOMPARE(admin.exec("select beforetax, tax, withtax from FpClaimInfo where fpnum = '7'").at(0),
             (PgConnection::Row{"100.00", "13.00", "113.00"}));
    paid.fpnum = QStringLiteral("8");
    paid.withTax = QStringLiteral("114.00");
    QVERIFY_EXCEPTION_THROWN(clerk.insertClaimOnce(paid), LedgerError);
    QVERIFY(clerk.findClaimByInvoice("033001", "8").empty()); // nothing of it stored

    // Nobody but the owner writes the log or the originals, or changes more
    // of a claim than the program does.
    QVERIFY(clerk.insertClaimOnce(claim("033001", "3")).empty());
    const char* const forgeries[] = {
        "delete from FpLog", "update FpLog set reason = ''",
        "insert into FpLog(at, dbuser, action, fpcode, fpnum) values('2026-12-01 09:00:00', 'li', "
        "'撤销报销', '033001', '3')",
        "insert into FpFile(fpcode, fpnum, filename, content) values('033001', '3', "
        "'发票.pdf.bat', "
        "'\\x4d5a')",
        "select kovira_keep_original((select id from FpMain where fpnum = '3'), '发票.pdf.bat', "
        "'\\x4d5a')",
        "update FpMain set ttamount = '1' where fpnum = '3'",
        "update FpClaimInfo set claimno = '20261201-001'",
        // The side tables: written only through the owner's functions.
        "insert into FpClaimInfo(fpcode, fpnum, claimno, department) values('033001', '9', "
        "'20261201-001', '销售部')",
        "insert into FpClaimInfo(fpcode, fpnum) values('033001', '8')",
        "insert into FpRecheck(fpcode, fpnum, state) values('033001', '2', '正常')",
        "update FpClaimNo set last = 0", "insert into FpClaimNo(day, last) values('20990101', 0)",
        "delete from FpClaimInfo", "delete from FpRecheck",
        "select kovira_record_recheck('033001', '2', '好得很', '')",
        "select kovira_record_recheck('033001', '99', '正常', '')",
        "select kovira_claim_info((select id from FpMain where fpnum = '3'), null, null, "
        "'销售部', null)",
        "select kovira_next_claim_number('2026-12-01')",
        "select kovira_claim_doubt((select id from FpMain where fpnum = '3'), '1.00', "
        "'金额存疑：仍报销')",
        "select kovira_claim_amounts((select id from FpMain where fpnum = '3'), '1.00', "
        "'0.13', '1.13')",
        "select kovira_own_claim((select id from FpMain where fpnum = '3'))",
        "select kovira_correct_cost('033001', '9', '销售部', '差旅费')",
        "select kovira_claim_link((select id from FpMain where fpnum = '3'), "
        "'https://bcfp.shenzhen.chinatax.gov.cn/verify/scan?bill_num=3')",
        "insert into FpListed(fpcode, fpnum, status) values('033001', '3', '正常')",
        "update FpListed set status = '正常'", "delete from FpListImport",
        "insert into FpMailTaken(mailbox, uidvalidity, uid, state) values('m', 1, 1, '报销')",
        "select kovira_mail_taken('m', 1, 0, '报销')",
        "select kovira_mail_taken('m', 1, 2, '已读')",
        // The one writer of log rows: only the owner's triggers call it.
        "select kovira_write_log('撤销报销', '033001', '3', '', '', '')"};
    for (const char* user : {"zhang", "li"}) {
        PgConnection db(urlOf(user), 5);
        for (const char* forgery : forgeries)
            QVERIFY_EXCEPTION_THROWN(db.exec(forgery), LedgerError);
    }
    QVERIFY(!clerk.findOriginal("033001", "3"));
    QCOMPARE(clerk.logOf("033001", "3").size(), size_t(1));
    QCOMPARE(admin.exec("select count(*) from FpClaimInfo where fpnum in ('8', '9')").at(0).at(0),
             QStringLiteral("0"));
    QCOMPARE(admin.exec("select count(*) from FpClaimNo where day = '20990101'").at(0).at(0),
             QStringLiteral("0"));
    // The 红冲 a re-check found stays the last state.
    QCOMPARE(admin.exec("select state from FpRecheckLast where fpnum = '2'").at(0).at(0),
             QStringLiteral("红冲"));
    // A clerk's batch still gets its number and check state, and a
    // revocation takes the claim's info with it.
    Ledger::Claim unchecked = claim("033001", "5");
    unchecked.unchecked = QStringLiteral("未核验：无法连接核验服务");
    const Ledger::BatchOutcome batch = clerk.insertClaimsOnce({{unchecked, std::nullopt}}, true);
    QVERIFY(batch.dates.empty());
    QVERIFY(!batch.claimNo.isEmpty());
    QCOMPARE(admin.exec("select claimno from FpClaimInfo where fpnum = '5'").at(0).at(0),
             batch.claimNo);
    QCOMPARE(supervisor.revokeClaim("033001", "5", QStringLiteral("重复")), 1);
    QCOMPARE(admin.exec("select count(*) from FpClaimInfo where fpnum = '5'").at(0).at(0),
             QStringLiteral("0"));

    // A clerk's own table of that name does not take the server's log rows.
    PgConnection zhang(urlOf("zhang"), 5);
    zhang.exec(
        "create temporary table fplog(id serial, at varchar, dbuser varchar, osuser varchar, "
        "computer varchar, action varchar, fpcode varchar, fpnum varchar, oldvalues varchar, "
        "newvalues varchar, reason varchar)");
    zhang.exec("insert into FpMain(fpcode, fpnum, claimant) values('033001', '4', 'x')");
    QCOMPARE(zhang.exec("select count(*) from pg_temp.fplog").at(0).at(0), QStringLiteral("0"));
    QCOMPARE(clerk.logOf("033001", "4").size(), size_t(1));
}

// A server at the step before: its triggers write their log rows
// themselves. The next start replaces them with ones that call the one
// writer, and the log reads as it did.
void TestPostgresStore::olderServerGainsTheOneLogWriter()
{
    PgConnection db(m_cluster->url(), 5);
    for (const schema::Block& block : schema::step(4, schema::Dialect::Postgres))
        for (QString statement : block.statements)
            if (statement.startsWith(
                    QLatin1String("create or replace function @schema.kovira_log_claim()")))
                db.exec(statement.replace(QLatin1String("@schema"), QLatin1String("public"))
                            .toUtf8()
                            .constData());
    db.exec("drop function kovira_write_log(varchar, varchar, varchar, varchar, varchar, varchar)");
    db.exec("update KoviraSchema set version = 8");
    const auto source = [&db] {
        return db.exec("select prosrc from pg_proc where proname = 'kovira_log_claim'").at(0).at(0);
    };
    QVERIFY(!source().contains(QLatin1String("kovira_write_log")));
    ledger().create(); // the next start
    QVERIFY(source().contains(QLatin1String("kovira_write_log")));
    QCOMPARE(db.exec("select version from KoviraSchema").at(0).at(0),
             QString::number(schema::kLatest));
    QVERIFY(ledger().insertClaimOnce(claim("033001", "77")).empty());
    QCOMPARE(ledger().correctClaim("033001", "77", {"王五", "李四", ""}), 1);
    const auto log = ledger().logOf("033001", "77");
    QCOMPARE(log.size(), size_t(2));
    QCOMPARE(log[1].action, Ledger::kCorrectAction);
    QCOMPARE(log[1].newValues, QStringLiteral("报销人：王五"));
}

void TestPostgresStore::passwordInUrlRefused()
{
    const QString url = QStringLiteral("postgresql://kovira:secret@127.0.0.1:1/kovira");
    QVERIFY(PgConnection::holdsPassword(url));
    QVERIFY(!PgConnection::holdsPassword(m_cluster->url()));
    try {
        Ledger::onServer(url).findClaimDate("1", "2");
        QFAIL("connected with a password in the URL");
    } catch (const LedgerError& e) {
        QVERIFY(e.message().contains(QStringLiteral("password")));
        QVERIFY(!e.message().contains(QStringLiteral("secret")));
    }
}

// libpq's own parse error quotes the URL, password and all.
void TestPostgresStore::urlNeverEchoed()
{
    const QString url = QStringLiteral("postgresql://kovira:s3cret%zz@127.0.0.1:1/kovira");
    try {
        Ledger::onServer(url).findClaimDate("1", "2");
        QFAIL("connected with a URL that cannot be read");
    } catch (const LedgerError& e) {
        QVERIFY2(!e.message().contains(QStringLiteral("s3cret")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("not a PostgreSQL connection URL")),
                 qPrintable(e.message()));
    }
}

void TestPostgresStore::utf8WhateverTheUrlSays()
{
    const Ledger latin1 = Ledger::onServer(m_cluster->url() + "&client_encoding=LATIN1");
    latin1.insertClaim(claim("033001", "0077"));
    const auto rows =
        PgConnection(m_cluster->url(), 5).exec("select claimant from FpMain where fpnum = '0077'");
    QCOMPARE(rows.at(0).at(0), QStringLiteral("张三"));
    QCOMPARE(latin1.findClaimByInvoice("033001", "0077").at(0).claimant.text,
             QStringLiteral("张三"));
}

// A first start killed between table and index left the table without it.
void TestPostgresStore::missingIndexMadeAtStart()
{
    PgConnection db(m_cluster->url(), 5);
    db.exec("drop index fpmain_invoice");
    db.exec("create index fpmain_invoice on FpMain(fpcode, fpnum)"); // not unique
    ledger().insertClaim(claim("033001", "0012"));
    ledger().create();
    QVERIFY_EXCEPTION_THROWN(ledger().insertClaim(claim("033001", "0012")), DuplicateClaim);
    QCOMPARE(ledger().insertClaimOnce(claim("033001", "0012")).size(), size_t(1));
}

void TestPostgresStore::storedTwiceRefusesStart()
{
    PgConnection db(m_cluster->url(), 5);
    db.exec("drop index fpmain_invoice");
    for (const char* number : {"1", "1", "1", "2", "2", "3"})
        db.exec("insert into FpMain(fpcode, fpnum) values('c', $1)", {QLatin1String(number)});
    try {
        ledger().create();
        QFAIL("started on a register that stores invoices twice");
    } catch (const LedgerError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("2 张发票登记了不止一次")),
                 qPrintable(e.message()));
        QVERIFY(e.message().contains(QLatin1String(PostgresStore::kDuplicatesQuery)));
        QVERIFY(e.message().startsWith(m_cluster->socketFolder()));
    }
    QCOMPARE(db.exec(PostgresStore::kDuplicatesQuery).size(), size_t(2));
    db.exec("delete from FpMain where fpnum in ('1', '2')");
    ledger().create(); // resolved: the next start makes the index
    QVERIFY_EXCEPTION_THROWN(
        ledger().insertClaim({"c", "3", "", "", "", "", "", "", "", QString()}), DuplicateClaim);
}

void TestPostgresStore::onlyTheInvoiceIndexMeansClaimed()
{
    ledger().insertClaim(claim("033001", "0012"));
    PgConnection db(m_cluster->url(), 5);
    // The id sequence behind the rows: the next claim's id is taken already.
    db.exec("select setval(pg_get_serial_sequence('fpmain', 'id'), 1, false)");
    try {
        ledger().insertClaim(claim("033001", "0013"));
        QFAIL("stored with an id that is taken");
    } catch (const DuplicateClaim&) {
        QFAIL("an id's violation taken for a claimed invoice");
    } catch (const LedgerError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("fpmain_pkey")), qPrintable(e.message()));
    }
}

// A claim made while the import runs waits for it and is then stored after
// the copied rows.
void TestPostgresStore::claimWaitsForImport()
{
    PgConnection(m_cluster->url(), 5).exec("drop table if exists FpMain");
    const Ledger source(m_folder.file(QStringLiteral("DB/big.db")));
    source.create();
    {
        SqliteConnection file(source.path(), SqliteConnection::Mode::OpenExisting);
        file.exec("begin");
        SqliteStatement add(file,
                            "insert into FpMain(fpcode, fpnum, claimant) values('5', ?, 'x')");
        for (int i = 0; i < 20000; ++i) {
            add.reset();
            add.bindText(1, QString::number(i));
            add.step();
        }
        file.exec("commit");
    }
    RegisterCopy::ImportReport report;
    std::thread import(
        [&] { report = RegisterCopy(m_cluster->url(), 5).importFrom(source.path()); });
    // Once the import holds the table, a clerk claims a new invoice.
    PgConnection watch(m_cluster->url(), 5);
    QElapsedTimer t;
    t.start();
    while (watch.exec("select count(*) from pg_locks l join pg_class c on c.oid = l.relation "
                      "where c.relname = 'fpmain' and l.mode = 'ExclusiveLock'")[0][0] ==
               QLatin1String("0") &&
           t.elapsed() < 10000)
        QThread::msleep(5);
    // The thread is joined whatever the claim does, so a failure is reported.
    QString failed;
    std::vector<StoredValue> earlier;
    try {
        earlier = ledger().insertClaimOnce(claim("new", "1"));
    } catch (const LedgerError& e) {
        failed = e.message();
    }
    import.join();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QVERIFY(earlier.empty());
    QCOMPARE(report.copied, 20000);
    const auto rows = watch.exec("select id from FpMain where fpcode = 'new'");
    QCOMPARE(rows.at(0).at(0).toInt(), 20001);
}

void TestPostgresStore::importKeepsNullAndRefusesInexactValues()
{
    PgConnection(m_cluster->url(), 5).exec("drop table if exists FpMain");
    const Ledger source(m_folder.file(QStringLiteral("DB/nulls.db")));
    source.create();
    {
        SqliteConnection file(source.path(), SqliteConnection::Mode::OpenExisting);
        file.exec("insert into FpMain(fpcode, fpnum, data1, fptype, unknownchkcode, chkdate) "
                  "values(null, '1', 'd', '10', 'u', '2021-03-20'), (null, '1', null, null, null, "
                  "null), ('7', null, '', '', '', null)");
    }
    const RegisterCopy server(m_cluster->url(), 5);
    auto report = server.importFrom(source.path());
    QVERIFY(report.unstorable.isEmpty());
    QCOMPARE(report.copied, 3); // NULL is no duplicate of NULL
    PgConnection db(m_cluster->url(), 5);
    const auto rows = db.exec("select fpcode, fpnum, data1, fptype, unknownchkcode, chkdate "
                              "from FpMain order by id");
    QCOMPARE(rows.size(), size_t(3));
    QVERIFY(rows[0][0].isNull());
    QCOMPARE(rows[0][2], QStringLiteral("d"));
    QCOMPARE(rows[0][3], QStringLiteral("10"));
    QCOMPARE(rows[0][4], QStringLiteral("u"));
    QCOMPARE(rows[0][5], QStringLiteral("2021-03-20"));
    QVERIFY(rows[1][2].isNull());
    QVERIFY(rows[2][1].isNull());
    QVERIFY(!rows[2][2].isNull() && rows[2][2].isEmpty());
    // The server's search hides what the file's hides: no row with a NULL criterion.
    QCOMPARE(ledger().search(kEverything).size(), Ledger(source.path()).search(kEverything).size());

    // A value the server cannot hold exactly: listed, nothing copied.
    db.exec("drop table FpMain");
    {
        SqliteConnection file(source.path(), SqliteConnection::Mode::OpenExisting);
        file.exec(
            "insert into FpMain(fpcode, fpnum, remark) values('8', '2', 'a' || char(0) || 'b')");
        file.exec(
            "insert into FpMain(fpcode, fpnum, remark) values('9', '3', cast(x'ff41' as text))");
        // A letter O for a zero: the same invoice as 10000007 under a second key.
        file.exec("insert into FpMain(fpcode, fpnum) values('033001900211', '1000O007')");
    }
    report = server.importFrom(source.path());
    QCOMPARE(report.unstorable.size(), 3);
    QVERIFY2(report.unstorable[0].contains(QStringLiteral("remark: holds a NUL character")),
             qPrintable(report.unstorable[0]));
    QVERIFY2(report.unstorable[1].contains(QStringLiteral("remark: is not valid UTF-8")),
             qPrintable(report.unstorable[1]));
    QVERIFY2(report.unstorable[2].contains(QStringLiteral("fpnum: 发票号码含非数字字符")),
             qPrintable(report.unstorable[2]));
    QCOMPARE(report.copied, 0);
    QCOMPARE(db.exec("select count(*) from FpMain")[0][0], QStringLiteral("0"));
}

// The server cancels a long statement; a server that stays silent is given
// up by the client a little after the limit.
void TestPostgresStore::statementTimeLimit_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("slow statement") << "slow";
    QTest::newRow("server paused") << "paused";
    QTest::newRow("server paused while a 19 MB original is sent") << "paused sending";
    QTest::newRow("listener that never answers") << "silent";
}

void TestPostgresStore::statementTimeLimit()
{
    QFETCH(QString, how);
    QElapsedTimer t;
    if (how == QLatin1String("silent")) {
        QTcpServer silent; // accepts (the system does) and never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        t.start();
        try {
            Ledger::onServer(
                QStringLiteral("postgresql://kovira@127.0.0.1:%1/kovira").arg(silent.serverPort()),
                2, 1)
                .findClaimDate("1", "2");
            QFAIL("no error");
        } catch (const LedgerError& e) {
            QVERIFY(
                e.noticeText().startsWith(QStringLiteral("数据库操作失败：127.0.0.1/kovira: ")));
        }
        QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed())));
        return;
    }
    PgConnection db(m_cluster->url(), 2, 1);
    const qint64 backend = db.exec("select pg_backend_pid()")[0][0].toLongLong();
    const bool paused = how.startsWith(QLatin1String("paused"));
    if (paused)
        QVERIFY(::kill(static_cast<pid_t>(backend), SIGSTOP) == 0);
    const QString original = how == QLatin1String("paused sending")
                                 ? PgConnection::byteaText(QByteArray(19 * 1024 * 1024, 'x'))
                                 : QString();
    t.start();
    try {
        if (original.isEmpty())
            db.exec("select pg_sleep(5)");
        else
            db.exec("select octet_length($1::bytea)", {original});
        QFAIL("no error");
    } catch (const LedgerError& e) {
        QVERIFY(!e.message().isEmpty());
    }
    const qint64 elapsed = t.elapsed();
    if (paused)
        ::kill(static_cast<pid_t>(backend), SIGCONT);
    // 1 s for the statement; the client waits 2 s more for a silent server.
    QVERIFY2(elapsed < (paused ? 4500 : 2500), qPrintable(QString::number(elapsed)));
    QVERIFY(!db.alive() || how == QLatin1String("slow"));
}

void TestPostgresStore::keptConnectionSurvivesRestart()
{
    const Ledger kept = ledger();
    kept.insertClaim(claim("033001", "0012"));
    m_cluster->stop();
    m_cluster->start();
    QVERIFY(m_cluster->ok());
    QCOMPARE(kept.findClaimDate("033001", "0012").size(), size_t(1));
    kept.insertClaim(claim("033001", "0013"));
}

void TestPostgresStore::serverDownFailsWithinTimeout()
{
    m_cluster->stop();
    QElapsedTimer t;
    t.start();
    try {
        Ledger::onServer(m_cluster->url(), 2).insertClaim(claim("1", "2"));
        QFAIL("no error");
    } catch (const LedgerError& e) {
        QVERIFY(e.noticeText().startsWith(QStringLiteral("数据库操作失败：")));
    }
    QVERIFY2(t.elapsed() < 2500, qPrintable(QString::number(t.elapsed())));
    m_cluster.reset(); // nothing left to stop
    m_cluster = std::make_unique<testing_support::PostgresCluster>();
}

QTEST_MAIN(TestPostgresStore)
#include "test_postgres_store.moc"
