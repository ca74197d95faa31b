#include "ledger/ledger.h"
#include "ledger/pg_connection.h"
#include "support/postgres_cluster.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace {

// The first value the statement reads from the file, as text.
QString firstValue(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    QString value;
    if (st && sqlite3_step(st) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

} // namespace

// Clerks in several processes claiming the same invoices at once, on one
// SQLite file (a shared folder) and on one server: every invoice is stored
// exactly once, and every clerk starts.
class TestRegisterRaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachInvoiceStoredOnce_data();
    void eachInvoiceStoredOnce();
    void backupWhileAnotherClaims_data();
    void backupWhileAnotherClaims();

private:
    std::unique_ptr<testing_support::PostgresCluster> m_cluster;
};

void TestRegisterRaces::initTestCase()
{
    m_cluster = std::make_unique<testing_support::PostgresCluster>();
    QVERIFY2(m_cluster->ok(), qPrintable(m_cluster->error()));
}

void TestRegisterRaces::eachInvoiceStoredOnce_data()
{
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<int>("clerks");
    QTest::addColumn<int>("invoices");
    QTest::newRow("one file, 8 processes, 500 invoices") << false << 8 << 500;
    // The server starts empty: the eight also race to make the table and its index.
    QTest::newRow("an empty server, 8 processes, 100 invoices") << true << 8 << 100;
}

void TestRegisterRaces::eachInvoiceStoredOnce()
{
    QFETCH(bool, onServer);
    QFETCH(int, clerks);
    QFETCH(int, invoices);
    testing_support::TempFolder folder;
    QString target;
    if (onServer) {
        PgConnection(m_cluster->url(), 5).exec("drop table if exists FpMain");
        target = m_cluster->url();
    } else {
        target = folder.file(QStringLiteral("share/DB/m.db"));
        Ledger(target).create();
    }

    std::vector<std::unique_ptr<QProcess>> racers;
    for (int i = 0; i < clerks; ++i) {
        racers.push_back(std::make_unique<QProcess>());
        racers.back()->start(QStringLiteral(CLAIM_RACER),
                             {onServer ? "server" : "file", target, QString::number(invoices)});
    }
    // Each makes sure the register exists (its diagnostic lines first), then waits.
    for (auto& r : racers) {
        QVERIFY(r->waitForStarted());
        QByteArray last;
        while (last != "ready" && !last.startsWith("create failed")) {
            if (!r->canReadLine() && !r->waitForReadyRead(30000))
                break;
            last = r->readLine().trimmed();
        }
        QCOMPARE(last, QByteArray("ready"));
    }
    // All start at the same moment, a little from now.
    const QByteArray start = QByteArray::number(QDateTime::currentMSecsSinceEpoch() + 300) + '\n';
    for (auto& r : racers) {
        r->write(start);
        QVERIFY(r->waitForBytesWritten(5000)); // no event loop would send it
    }

    int stored = 0;
    const QRegularExpression line(QStringLiteral("stored (\\d+) earlier (\\d+) failed (\\d+)"));
    for (auto& r : racers) {
        QVERIFY(r->waitForFinished(120000));
        const QString out = QString::fromUtf8(r->readAllStandardOutput());
        const auto m = line.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out + QString::fromUtf8(r->readAllStandardError())));
        QVERIFY2(m.captured(3) == QLatin1String("0"),
                 qPrintable(QString::fromUtf8(r->readAllStandardError())));
        stored += m.captured(1).toInt();
        QCOMPARE(m.captured(1).toInt() + m.captured(2).toInt(), invoices);
    }
    QCOMPARE(stored, invoices);

    const Ledger ledger = onServer ? Ledger::onServer(target) : Ledger(target);
    const auto rows = ledger.search({{}, {}, {}, {}, "0", "9", "0", "9"});
    QSet<QString> numbers;
    for (const auto& row : rows)
        numbers.insert(row[1].text);
    QCOMPARE(int(rows.size()), invoices);
    QCOMPARE(numbers.size(), invoices);
}

void TestRegisterRaces::backupWhileAnotherClaims_data()
{
    QTest::addColumn<bool>("wal");
    QTest::newRow("rollback journal") << false;
    QTest::newRow("switched to WAL") << true;
}

// Backups taken while another program claims in a loop: each is whole (its
// integrity check passes), holds every claim committed before it began, and
// the clerk's claims all go through.
void TestRegisterRaces::backupWhileAnotherClaims()
{
    QFETCH(bool, wal);
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("share/DB/m.db"));
    const Ledger ledger(path);
    ledger.create();
    if (wal)
        QCOMPARE(firstValue(path, "pragma journal_mode = wal"), QString("wal"));

    QProcess racer;
    racer.start(QStringLiteral(CLAIM_RACER), {"file", path, "1500"});
    QVERIFY(racer.waitForStarted());
    QVERIFY(racer.waitForReadyRead(30000));
    racer.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch() + 100) + '\n');
    QVERIFY(racer.waitForBytesWritten(5000));
    const Ledger::SearchCriteria all{{}, {}, {}, {}, "0", "9", "0", "9"};
    QTest::qWait(800);
    for (int i = 0; i < 3; ++i) {
        const size_t before = ledger.search(all).size();
        const QString target = folder.file(QStringLiteral("copy%1.bak").arg(i));
        const Result<void> done = ledger.backup(target);
        QVERIFY2(done.ok(), qPrintable(done.ok() ? QString() : done.error()));
        QCOMPARE(firstValue(target, "pragma integrity_check"), QString("ok"));
        QCOMPARE(firstValue(target, "pragma journal_mode"), QString("delete"));
        QVERIFY(Ledger(target).search(all).size() >= before);
        QVERIFY(Ledger(target).search(all).size() <= ledger.search(all).size());
    }
    QVERIFY(racer.waitForFinished(60000));
    const QString out = QString::fromUtf8(racer.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("stored 1500 earlier 0 failed 0")),
             qPrintable(out + QString::fromUtf8(racer.readAllStandardError())));
}

QTEST_GUILESS_MAIN(TestRegisterRaces)
#include "test_register_races.moc"
