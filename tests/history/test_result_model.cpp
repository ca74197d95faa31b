#include "history/result_model.h"

#include <QtTest>

// The table holds its cells packed; every one reads back as it was shown,
// whatever its length or script, across the blocks the search hands over.
class TestResultModel : public QObject
{
    Q_OBJECT

private slots:
    void cellsReadBackAsShown_data();
    void cellsReadBackAsShown();
};

void TestResultModel::cellsReadBackAsShown_data()
{
    QTest::addColumn<QString>("remark");
    QTest::newRow("empty") << QString();
    QTest::newRow("digits") << QStringLiteral("0123456789");
    QTest::newRow("Chinese") << QStringLiteral("差旅费");
    QTest::newRow("two-byte characters") << QStringLiteral("¥12×3 é");
    QTest::newRow("outside the BMP") << QStringLiteral("𠀋😀");
    QTest::newRow("a lone surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    QTest::newRow("254 bytes") << QString(254, QLatin1Char('x'));
    QTest::newRow("255 bytes") << QString(255, QLatin1Char('x'));
    QTest::newRow("85 characters of 3 bytes") << QString(85, QChar(0x5DEE));
    QTest::newRow("100,000 bytes") << QString(100000, QLatin1Char('y'));
}

void TestResultModel::cellsReadBackAsShown()
{
    QFETCH(QString, remark);
    // As any UTF-8 text: a lone surrogate as Qt writes it.
    const QString shown = QString::fromUtf8(remark.toUtf8());
    const auto row = [&remark](int n) {
        Ledger::SearchRow r;
        r[0] =
            StoredValue::fromText(QStringLiteral("0330019002%1").arg(n, 2, 10, QLatin1Char('0')));
        r[1] = StoredValue::fromText(QStringLiteral("1234567%1").arg(n));
        r[2] = {StoredValue::Kind::Real, 0, 100.5 + n, {}};
        r[3] = StoredValue::fromText(QStringLiteral("20210316"));
        r[4] = StoredValue::fromText(QStringLiteral("王芳"));
        r[7] = StoredValue::fromText(n % 2 ? remark : remark + QStringLiteral("尾"));
        r[Ledger::kCategoryColumn] = StoredValue::fromText(remark);
        return r;
    };
    ResultModel model;
    for (int block = 0; block < 2; ++block) {
        ResultModel::Builder rows;
        for (int n = 0; n < 3; ++n)
            rows.add(row(block * 3 + n));
        if (block == 0)
            model.setRows(std::move(rows));
        else
            model.appendRows(std::move(rows));
    }
    QCOMPARE(model.rows(), 6);
    for (int n = 0; n < 6; ++n) {
        const QString where = QStringLiteral("row %1").arg(n);
        QCOMPARE(model.text(n, 0), QStringLiteral("0330019002%1").arg(n, 2, 10, QLatin1Char('0')));
        QCOMPARE(model.text(n, 2), QString::number(100.5 + n));
        QCOMPARE(model.text(n, 4), QStringLiteral("王芳"));
        QVERIFY2(model.text(n, 7) == (n % 2 ? shown : shown + QStringLiteral("尾")),
                 qPrintable(where));
        QVERIFY2(model.text(n, ResultModel::kCategoryColumn) == shown, qPrintable(where));
        QCOMPARE(model.text(n, ResultModel::kDepartmentColumn), QString());
    }
    QCOMPARE(model.amount(), 6 * 100.5 + 15);
}

QTEST_GUILESS_MAIN(TestResultModel)
#include "test_result_model.moc"
