#include "platform/ini_file.h"
#include "support/test_support.h"

#include <QTextCodec>
#include <QtTest>

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
    void longChineseValueIntact();
    void missingFile();
    void tooLargeIsNotRead();
    void localeEncoding();
    void withValues_data();
    void withValues();
};

void TestIniFile::lookup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // a null string: not found

    const QString basic = QStringLiteral("[connect]\nhost = 10.0.0.1\nport: 9191\n");
    QTest::newRow("equals") << basic << "connect"
                            << "host"
                            << "10.0.0.1";
    QTest::newRow("colon") << basic << "connect"
                           << "port"
                           << "9191";
    QTest::newRow("key without case") << basic << "connect"
                                      << "HoSt"
                                      << "10.0.0.1";
    QTest::newRow("section with case") << basic << "Connect"
                                       << "host" << QString();
    QTest::newRow("missing section") << basic << "check"
                                     << "host" << QString();
    QTest::newRow("missing key") << basic << "connect"
                                 << "timeout" << QString();
    QTest::newRow("blanks trimmed") << "[a]\n   k   =   v w \t\n"
                                    << "a"
                                    << "k"
                                    << "v w";
    QTest::newRow("hash comment") << "[a]\n# k = 1\nk = 2\n"
                                  << "a"
                                  << "k"
                                  << "2";
    QTest::newRow("semicolon comment") << "[a]\n; k = 1\n"
                                       << "a"
                                       << "k" << QString();
    QTest::newRow("inline semicolon kept") << "[a]\nk = x ; y\n"
                                           << "a"
                                           << "k"
                                           << "x ; y";
    QTest::newRow("first separator wins") << "[a]\nurl = https://x/\n"
                                          << "a"
                                          << "url"
                                          << "https://x/";
    QTest::newRow("colon before equals") << "[a]\nk: a=b\n"
                                         << "a"
                                         << "k"
                                         << "a=b";
    QTest::newRow("CRLF line ends") << "[a]\r\nk = v\r\n"
                                    << "a"
                                    << "k"
                                    << "v";
    QTest::newRow("empty value") << "[a]\nk =\n"
                                 << "a"
                                 << "k"
                                 << "";
    QTest::newRow("key before any section") << "k = v\n[a]\n"
                                            << "a"
                                            << "k" << QString();
    QTest::newRow("byte order mark") << QStringLiteral("\uFEFF[a]\nk=v\n") << "a"
                                     << "k"
                                     << "v";
    QTest::newRow("second section") << "[a]\nk=1\n[b]\nk=2\n"
                                    << "b"
                                    << "k"
                                    << "2";
}

void TestIniFile::lookup()
{
    QFETCH(QString, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const auto v = IniFile::parse(text).value(section, key);
    if (expected.isNull()) {
        QVERIFY(!v.has_value());
    } else {
        QVERIFY(v.has_value());
        QCOMPARE(*v, expected);
    }
}

void TestIniFile::longChineseValueIntact()
{
    testing_support::TempFolder folder;
    QString value;
    while (value.toUtf8().size() < 300)
        value += QStringLiteral("杭州某某科技有限公司");
    testing_support::writeFile(folder.file(QStringLiteral("x.ini")),
                               (QStringLiteral("[Info]\ncorpname = ") + value + "\n").toUtf8());
    const auto ini = IniFile::load(folder.file(QStringLiteral("x.ini")), IniFile::Encoding::Utf8);
    QVERIFY(ini);
    QCOMPARE(ini->value("Info", "corpname").value_or(QString()), value);
}

void TestIniFile::missingFile()
{
    testing_support::TempFolder folder;
    QVERIFY(!IniFile::load(folder.file(QStringLiteral("none.ini")), IniFile::Encoding::Utf8));
}

// A settings file over 1 MB is refused with a line naming it; 1 MB is read.
void TestIniFile::tooLargeIsNotRead()
{
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("big.ini"));
    QByteArray bytes("[Info]\ncorpname = A\n");
    bytes.append(static_cast<int>(IniFile::kMaxBytes) - bytes.size(), '#');
    testing_support::writeFile(path, bytes);
    QCOMPARE(IniFile::load(path, IniFile::Encoding::Utf8)->value("Info", "corpname"),
             QStringLiteral("A"));

    testing_support::writeFile(path, bytes + '#');
    testing_support::CapturedStdout out;
    QVERIFY(!IniFile::load(path, IniFile::Encoding::Utf8));
    QCOMPARE(out.text().trimmed(), path + ": larger than 1 MB, not read as settings");
}

void TestIniFile::localeEncoding()
{
    testing_support::TempFolder folder;
    const QString name = QStringLiteral("测试公司");
    QTextCodec* locale = QTextCodec::codecForLocale();
    testing_support::writeFile(folder.file(QStringLiteral("u.ini")),
                               locale->fromUnicode(QStringLiteral("[Info]\ncorpname=") + name));
    const auto ini = IniFile::load(folder.file(QStringLiteral("u.ini")), IniFile::Encoding::Locale);
    QVERIFY(ini);
    QCOMPARE(ini->value("Info", "corpname").value_or(QString()), name);
}

void TestIniFile::withValues_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("rewritten in place")
        << "; c\n[Info]\ncorpname = A\ntaxnum: 1\n[Claims]\ntypes = 31\n"
        << "; c\n[Info]\ncorpname = B\ntaxnum = 2\n[Claims]\ntypes = 31\n";
    QTest::newRow("the first of a repeated key")
        << "[Info]\nCorpName = A\ncorpname = C\ntaxnum = 1\n"
        << "[Info]\ncorpname = B\ncorpname = C\ntaxnum = 2\n";
    QTest::newRow("the same key elsewhere untouched")
        << "[Claims]\ntaxnum = 9\n[Info]\ncorpname = A\ntaxnum = 1\n"
        << "[Claims]\ntaxnum = 9\n[Info]\ncorpname = B\ntaxnum = 2\n";
    QTest::newRow("a missing key under the header")
        << "[Info]\ncorpname = A\n[Claims]\n"
        << "[Info]\ntaxnum = 2\ncorpname = B\n[Claims]\n";
    QTest::newRow("a missing section at the end")
        << "[Claims]\ntypes = 31\n"
        << "[Claims]\ntypes = 31\n[Info]\ncorpname = B\ntaxnum = 2\n";
    QTest::newRow("Windows line ends") << "[Info]\r\ncorpname = A\r\ntaxnum = 1\r\n"
                                       << "[Info]\r\ncorpname = B\r\ntaxnum = 2\r\n";
    QTest::newRow("a commented key stays") << "[Info]\n;corpname = X\ncorpname = A\ntaxnum = 1"
                                           << "[Info]\n;corpname = X\ncorpname = B\ntaxnum = 2";
    // Found by fuzzing: lines are cut as the reader cuts them.
    QTest::newRow("mixed line ends") << "[Info]\ncorpname = A\n[Claims]\r\ntypes = 31\r\n"
                                     << "[Info]\ntaxnum = 2\r\ncorpname = B\n[Claims]\r\n"
                                        "types = 31\r\n";
    // As the file's text holds it once decoded (a plain literal would lose
    // the mark when it becomes a QString).
    const QString bom(QChar(0xFEFF));
    QTest::newRow("byte order mark") << bom + "[Info]\ncorpname = A\n"
                                     << bom + "[Info]\ntaxnum = 2\ncorpname = B\n";
    QTest::newRow("a mark after the start is text")
        << "\r\xEF\xBB\xBF[Info]\ncorpname = A\n"
        << "\r\xEF\xBB\xBF[Info]\ncorpname = A\n[Info]\ncorpname = B\ntaxnum = 2\n";
    QTest::newRow("no line end at the end, CRLF") << "[Claims]\r\ntypes = 31"
                                                  << "[Claims]\r\ntypes = 31\r\n[Info]\r\n"
                                                     "corpname = B\r\ntaxnum = 2\r\n";
}

void TestIniFile::withValues()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    const QString written = IniFile::withValues(
        before, "Info", {{"corpname", QStringLiteral("B")}, {"taxnum", QStringLiteral("2")}});
    QCOMPARE(written, after);
    const IniFile ini = IniFile::parse(written);
    QCOMPARE(*ini.value("Info", "corpname"), QStringLiteral("B"));
    QCOMPARE(*ini.value("Info", "taxnum"), QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
