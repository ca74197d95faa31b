#include "sheets/amount_words.h"

#include <QtTest>

// A claim sheet's total in capital numerals, as a bank or an auditor reads it.
class TestAmountWords : public QObject
{
    Q_OBJECT

private slots:
    void words_data();
    void words();
};

void TestAmountWords::words_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("words");
    QTest::newRow("whole") << "1200.00"
                           << "壹仟贰佰元整";
    QTest::newRow("no places") << "7"
                               << "柒元整";
    QTest::newRow("zeros inside") << "1005"
                                  << "壹仟零伍元整";
    QTest::newRow("yuan ending in zero, then jiao") << "1680.32"
                                                    << "壹仟陆佰捌拾元零叁角贰分";
    QTest::newRow("fen without jiao") << "1.05"
                                      << "壹元零伍分";
    QTest::newRow("jiao only") << "0.50"
                               << "伍角整";
    QTest::newRow("fen only") << "0.07"
                              << "柒分";
    QTest::newRow("ten thousand") << "100000"
                                  << "壹拾万元整";
    QTest::newRow("zero group inside") << "100010000"
                                       << "壹亿零壹万元整";
    QTest::newRow("zeros across a group") << "10050"
                                          << "壹万零伍拾元整";
    QTest::newRow("one place") << "25.5"
                               << "贰拾伍元伍角整";
    QTest::newRow("zero") << "0.00"
                          << "零元整";
    QTest::newRow("a red-letter invoice") << "-30.05"
                                          << "负叁拾元零伍分";
    QTest::newRow("three places") << "1.005"
                                  << "";
    QTest::newRow("not a number") << "12O"
                                  << "";
    QTest::newRow("a trillion") << "1000000000000"
                                << "";
}

void TestAmountWords::words()
{
    QFETCH(QString, amount);
    QFETCH(QString, words);
    QCOMPARE(amount_words::of(amount), words);
}

QTEST_GUILESS_MAIN(TestAmountWords)
#include "test_amount_words.moc"
