#include "ledger/display_rule.h"

#include <QtTest>

class TestDisplayRule : public QObject
{
    Q_OBJECT

private slots:
    void reals_data();
    void reals();
    void kinds_data();
    void kinds();
};

void TestDisplayRule::reals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole") << 100.0 << "100.0";
    QTest::newRow("fraction") << 12.5 << "12.5";
    QTest::newRow("tenth") << 0.1 << "0.1";
    QTest::newRow("smallest fixed") << 0.0001 << "0.0001";
    QTest::newRow("below 1e-4") << 1e-05 << "1e-05";
    QTest::newRow("fifteen digits") << 123456789012345.0 << "123456789012345.0";
    QTest::newRow("largest fixed") << 9999999999999998.0 << "9999999999999998.0";
    QTest::newRow("1e16") << 1e16 << "1e+16";
    QTest::newRow("1.5e16") << 1.5e16 << "1.5e+16";
    QTest::newRow("negative") << -0.5 << "-0.5";
    QTest::newRow("small with digits") << 1.5e-07 << "1.5e-07";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("negative zero") << -0.0 << "-0.0";
    QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("cents") << 1234.56 << "1234.56";
    QTest::newRow("large exponent") << 1.7976931348623157e308 << "1.7976931348623157e+308";
    QTest::newRow("tiny exponent") << 5e-324 << "5e-324";
}

void TestDisplayRule::reals()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    QCOMPARE(display::real(value), shown);
}

void TestDisplayRule::kinds_data()
{
    QTest::addColumn<int>("kind"); // StoredValue::Kind
    QTest::addColumn<int>("nullAs");
    QTest::addColumn<QString>("shown");
    const int table = static_cast<int>(display::NullAs::None);
    const int form = static_cast<int>(display::NullAs::Empty);
    QTest::newRow("null in table") << int(StoredValue::Kind::Null) << table << "None";
    QTest::newRow("null in form") << int(StoredValue::Kind::Null) << form << "";
    QTest::newRow("text unchanged") << int(StoredValue::Kind::Text) << table << " 100.00 ";
    QTest::newRow("integer") << int(StoredValue::Kind::Integer) << table << "42";
}

void TestDisplayRule::kinds()
{
    QFETCH(int, kind);
    QFETCH(int, nullAs);
    QFETCH(QString, shown);
    StoredValue v;
    v.kind = static_cast<StoredValue::Kind>(kind);
    v.text = QStringLiteral(" 100.00 ");
    v.integer = 42;
    QCOMPARE(display::text(v, static_cast<display::NullAs>(nullAs)), shown);
}

QTEST_GUILESS_MAIN(TestDisplayRule)
#include "test_display_rule.moc"
