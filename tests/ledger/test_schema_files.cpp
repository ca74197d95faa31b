// The schema's step files as the ladder reads them: every step in both
// stores, statements cut where they end and never inside a function's
// body, and the blocks a server skips where their objects are there.
#include "ledger/ledger_error.h"
#include "ledger/schema.h"

#include <QtTest>

class TestSchemaFiles : public QObject
{
    Q_OBJECT

private slots:
    void everyStepInBothStores();
    void blocksAndStatements_data();
    void blocksAndStatements();
};

void TestSchemaFiles::everyStepInBothStores()
{
    for (int step = 1; step <= schema::kLatest; ++step)
        for (const auto dialect : {schema::Dialect::Sqlite, schema::Dialect::Postgres})
            for (const schema::Block& block : schema::step(step, dialect))
                for (const QString& statement : block.statements) {
                    QVERIFY2(!statement.trimmed().isEmpty(), qPrintable(QString::number(step)));
                    QVERIFY2(!statement.endsWith(QLatin1Char(';')), qPrintable(statement));
                }
    // The file's first step holds the table exactly as every copy makes it.
    const auto first = schema::step(1, schema::Dialect::Sqlite);
    QCOMPARE(first.size(), size_t(1));
    QVERIFY(first[0].unless.isEmpty());
    QVERIFY(first[0].statements.at(0).startsWith(QLatin1String("create table FpMain(")));
    QVERIFY_EXCEPTION_THROWN(schema::step(schema::kLatest + 1, schema::Dialect::Sqlite),
                             LedgerError);
}

void TestSchemaFiles::blocksAndStatements_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("blocks"); // "unless|statement|statement…"
    QTest::newRow("plain statements, comments and blank lines")
        << "-- a step\ncreate table a(x);\n\ncreate index i on a(x);\n"
        << QStringList{"|create table a(x)|create index i on a(x)"};
    QTest::newRow("a statement over lines") << "create table a(\n  x varchar\n);\n"
                                            << QStringList{"|create table a(\n  x varchar\n)"};
    QTest::newRow("a function's body keeps its semicolons and comments")
        << "-- unless: select f()\ncreate function f() as $body$\nbegin\n  -- why\n  return;\n"
           "end\n$body$;\nrevoke execute on function f() from public;\n"
        << QStringList{"select f()|create function f() as $body$\nbegin\n  -- why\n  return;\n"
                       "end\n$body$|revoke execute on function f() from public"};
    QTest::newRow("two blocks, each asked once")
        << "-- unless: select a\nalter table t add column a int;\nupdate t set a = 1;\n"
           "-- unless: select b\ncreate index b on t(a);\n"
        << QStringList{"select a|alter table t add column a int|update t set a = 1",
                       "select b|create index b on t(a)"};
    QTest::newRow("only comments") << "-- nothing to add\n" << QStringList{};
}

void TestSchemaFiles::blocksAndStatements()
{
    QFETCH(QString, text);
    QFETCH(QStringList, blocks);
    QStringList got;
    for (const schema::Block& block : schema::blocks(text))
        got << (QStringList{block.unless} +
                QStringList(block.statements.begin(), block.statements.end()))
                   .join(QLatin1Char('|'));
    QCOMPARE(got, blocks);
}

QTEST_GUILESS_MAIN(TestSchemaFiles)
#include "test_schema_files.moc"
