// The archive package: what an export holds, its verification, and the
// tampering the verifier names.
#include "history/archive_package.h"
#include "ledger/ledger_error.h"
#include "support/einvoice_files.h"
#include "support/invoice_pdf.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <sqlite3.h>

#include <zip.h>

#include <atomic>
#include <map>

namespace {

const QString kFirst = QStringLiteral("24322000000489101796");
const QString kSecond = QStringLiteral("24322000000489101797");

// A scanned invoice's code text with its number.
QString payload(const QString& number)
{
    return QStringLiteral("01,10,033001900211,%1,100.00,20261105,12345678901234567890,ABCD,")
        .arg(number);
}

// Runs one statement on the register file, as a program other than kovira would.
void alter(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    QVERIFY2(rc == SQLITE_OK, error);
    sqlite3_close(db);
}

Ledger::Claim claim(const QString& code, const QString& number,
                    const QString& issued = QStringLiteral("20261105"),
                    const QString& amount = QStringLiteral("100.00"))
{
    return {code,   number,     amount, issued,    QString(),
            "张三", "20261110", "李四", QString(), QString()};
}

// The names of the package's members, in the ZIP's order.
QStringList members(const QString& path)
{
    int error = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
    QStringList names;
    for (zip_int64_t i = 0; z && i < zip_get_num_entries(z, 0); ++i)
        names << QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
    if (z)
        zip_discard(z);
    return names;
}

QByteArray member(const QString& path, const QString& name)
{
    int error = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), ZIP_RDONLY, &error);
    zip_stat_t st;
    QByteArray bytes;
    if (z && zip_stat(z, name.toUtf8().constData(), 0, &st) == 0) {
        bytes.resize(static_cast<int>(st.size));
        zip_file_t* f = zip_fopen(z, name.toUtf8().constData(), 0);
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
    }
    if (z)
        zip_discard(z);
    return bytes;
}

// Replaces (or adds) a member, removes one where `bytes` is null.
void tamper(const QString& path, const QString& name, const QByteArray& bytes)
{
    int error = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), 0, &error);
    QVERIFY(z);
    const zip_int64_t at = zip_name_locate(z, name.toUtf8().constData(), 0);
    if (bytes.isNull()) {
        QVERIFY(at >= 0);
        zip_delete(z, zip_uint64_t(at));
    } else {
        auto* copy = static_cast<char*>(malloc(static_cast<size_t>(bytes.size())));
        memcpy(copy, bytes.constData(), static_cast<size_t>(bytes.size()));
        zip_source_t* s = zip_source_buffer(z, copy, zip_uint64_t(bytes.size()), 1);
        QVERIFY(zip_file_add(z, name.toUtf8().constData(), s, ZIP_FL_OVERWRITE) >= 0);
    }
    QCOMPARE(zip_close(z), 0);
}

// A package forged with care: members changed, added (a symbolic link where
// `links` names it) or removed, then the manifest written anew with their
// sizes and digests and signed again, so that only what the members say
// against each other can give the forgery away. `total` replaces the
// manifest's total where given.
void forge(const QString& path, const std::map<QString, QByteArray>& changes,
           const QStringList& links = {}, const QString& total = QString())
{
    for (const auto& [name, bytes] : changes)
        tamper(path, name, bytes);
    QJsonObject manifest = QJsonDocument::fromJson(member(path, "manifest.json")).object();
    QJsonArray members;
    for (const QString& name : ::members(path)) {
        if (name == QLatin1String("manifest.json") || name == QLatin1String("manifest.sha256"))
            continue;
        const QByteArray bytes = member(path, name);
        members.append(QJsonObject{{"name", name},
                                   {"size", bytes.size()},
                                   {"sha256", Ledger::OriginalFile{{}, bytes}.sha256()}});
    }
    manifest[QStringLiteral("members")] = members;
    if (!total.isEmpty())
        manifest[QStringLiteral("total")] = total;
    const QByteArray signedBytes = QJsonDocument(manifest).toJson();
    tamper(path, "manifest.json", signedBytes);
    tamper(path, "manifest.sha256",
           Ledger::OriginalFile{{}, signedBytes}.sha256().toLatin1() + "  manifest.json\n");
    int error = 0;
    zip_t* z = zip_open(path.toUtf8().constData(), 0, &error);
    QVERIFY(z);
    for (const QString& link : links)
        QCOMPARE(zip_file_set_external_attributes(
                     z, zip_uint64_t(zip_name_locate(z, link.toUtf8().constData(), 0)), 0,
                     ZIP_OPSYS_UNIX, (0120777u << 16)),
                 0);
    QCOMPARE(zip_close(z), 0);
}

} // namespace

class TestArchivePackage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void exportHoldsTheClaimsAndVerifies();
    void tamperingIsNamed_data();
    void tamperingIsNamed();
    void forgeryIsNamed_data();
    void forgeryIsNamed();
    void exportNeverOntoTheRegister();
    void changedIndexRowIsNamed();
    void stoppedExportLeavesNothing_data();
    void stoppedExportLeavesNothing();
    void alteredOriginalFailsTheExport();
    void originalWithoutDigest();
    void sameRegisterSameMembers();
    void alikeNamesKeepEachOriginal();
    void indexOpensInLibreOffice();
    void comparedWithTheRegister();
    void formerIndexStillVerifies();

private:
    QString exported(const QString& name);
    QString calcCsv(const QString& soffice, const QByteArray& csvBytes, bool quotedAsText);

    std::unique_ptr<testing_support::TempFolder> m_folder;
    std::unique_ptr<Ledger> m_ledger;
    QByteArray m_firstXml;
};

void TestArchivePackage::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    m_ledger = std::make_unique<Ledger>(m_folder->file(QStringLiteral("DB/m.db")));
    m_ledger->create();
    testing_support::XmlSample first;
    m_firstXml = first.bytes();
    testing_support::XmlSample second;
    second.number = kSecond;
    const Ledger::OriginalFile a{QStringLiteral("发票.pdf.bat"), m_firstXml};
    const Ledger::OriginalFile b{QStringLiteral("b.xml"), second.bytes()};
    // The date and amount the sample XML invoices hold.
    QVERIFY(m_ledger->insertClaimOnce(claim("", kFirst, "20241205", "20000.00"), &a).empty());
    QVERIFY(m_ledger->insertClaimOnce(claim("", kSecond, "20241205", "20000.00"), &b).empty());
    // The other forms an original comes in: a PDF, an OFD and a picture of the code.
    const QString pdfPath = m_folder->file(QStringLiteral("p.pdf"));
    testing_support::writeInvoicePdf(pdfPath, {payload("12345671")});
    QFile pdfFile(pdfPath);
    QVERIFY(pdfFile.open(QIODevice::ReadOnly));
    const Ledger::OriginalFile pdf{QStringLiteral("p.pdf"), pdfFile.readAll()};
    const Ledger::OriginalFile ofd{
        QStringLiteral("o.ofd"),
        testing_support::zipArchive(
            {{"OFD.xml", testing_support::ofdRoot({})},
             {"Doc_0/Res/image_80.png",
              testing_support::png(testing_support::qrImage(payload("12345672"), 3))}})};
    const Ledger::OriginalFile picture{
        QStringLiteral("photo.png"),
        testing_support::png(testing_support::qrImage(payload("12345673"), 4))};
    QVERIFY(m_ledger->insertClaimOnce(claim("033001900211", "12345671"), &pdf).empty());
    QVERIFY(m_ledger->insertClaimOnce(claim("033001900211", "12345672"), &ofd).empty());
    QVERIFY(m_ledger->insertClaimOnce(claim("033001900211", "12345673"), &picture).empty());
    Ledger::Claim scanned = claim("033001", "00000001"); // a scan, no file, its total typed
    scanned.beforeTax = QStringLiteral("100.00");
    scanned.tax = QStringLiteral("13.00");
    scanned.withTax = QStringLiteral("113.00");
    QVERIFY(m_ledger->insertClaimOnce(scanned).empty());
    Ledger::Claim booked = claim("033001", "00000002");
    booked.department = QStringLiteral("销售部");
    booked.category = QStringLiteral("业务招待费");
    QVERIFY(m_ledger->insertClaimOnce(booked).empty());
    QCOMPARE(m_ledger->revokeClaim("033001", "00000002", QStringLiteral("重复")), 1);
    QCOMPARE(m_ledger->correctClaim("033001", "00000001", {"张三", "李四", "已改"}), 1);
    // The platform's list: one of the package's invoices reversed, and one
    // the package does not hold.
    ListedInvoice reversed;
    reversed.number = kFirst;
    reversed.issueDate = QStringLiteral("20241205");
    reversed.total = QStringLiteral("20000.00");
    reversed.status = QStringLiteral("已红冲");
    ListedInvoice other = reversed;
    other.number = QStringLiteral("24322000000489109999");
    other.status = QStringLiteral("正常");
    m_ledger->importList(QStringLiteral("清单.xlsx"), QString(64, QLatin1Char('c')),
                         {reversed, other});
}

QString TestArchivePackage::exported(const QString& name)
{
    const QString path = m_folder->file(name);
    const Ledger::SearchCriteria month{{}, {}, {}, {}, "0", "9", "20261101", "20261130"};
    const Result<int> done = ArchivePackage::write(
        *m_ledger, month,
        {"1.0.0", "m.db", "报销日期 2026-11-01 至 2026-11-30", "2026-12-17 10:00:00", "root@vm"},
        path);
    if (!done)
        qWarning("%s", qPrintable(done.error()));
    return done ? path : QString();
}

void TestArchivePackage::exportHoldsTheClaimsAndVerifies()
{
    const QString path = exported(QStringLiteral("2026-11.zip"));
    QVERIFY(!path.isEmpty());
    QCOMPARE(
        members(path),
        (QStringList{"20261110/-_24322000000489101796.xml", "20261110/-_24322000000489101797.xml",
                     "20261110/033001900211_12345671.pdf", "20261110/033001900211_12345672.ofd",
                     "20261110/033001900211_12345673.png", "index.csv", "index.xlsx", "log.csv",
                     "revoked.csv", "list.csv", "manifest.json", "manifest.sha256"}));
    QVERIFY(member(path, "index.csv").startsWith("\xEF\xBB\xBF")); // UTF-8, as a spreadsheet sees
    const QString index = QString::fromUtf8(member(path, "index.csv"));
    QVERIFY2(index.contains(QStringLiteral("\"033001\",\"00000001\"")), qPrintable(index));
    QVERIFY(index.contains(QStringLiteral("\"无原件\"")));
    // What each claim paid, where known, after the original's columns.
    const QStringList rows = index.split(QStringLiteral("\r\n"));
    QVERIFY2(rows[0].endsWith(QStringLiteral("\"SHA-256\",\"不含税金额\",\"税额\",\"价税合计\"")),
             qPrintable(rows[0]));
    const auto scannedRow = std::find_if(rows.begin(), rows.end(), [](const QString& r) {
        return r.contains(QStringLiteral("\"00000001\""));
    });
    QVERIFY(scannedRow != rows.end());
    QVERIFY2(scannedRow->endsWith(QStringLiteral(",100.00,13.00,113.00")), qPrintable(*scannedRow));
    QVERIFY(index.contains(Ledger::OriginalFile{{}, m_firstXml}.sha256()));
    const QString log = QString::fromUtf8(member(path, "log.csv"));
    QVERIFY(log.contains(QStringLiteral("修改报销信息")));
    // A revoked claim with when, by whom and why, and the booking it had;
    // its log rows in log.csv.
    const QStringList revoked =
        QString::fromUtf8(member(path, "revoked.csv")).split(QStringLiteral("\r\n"));
    QVERIFY2(revoked.size() >= 2 &&
                 revoked[0].endsWith(QStringLiteral(
                     "\"撤销原因\",\"报销单号\",\"核验状态\",\"部门\",\"费用类别\"")),
             qPrintable(revoked.join('|')));
    QVERIFY2(
        revoked[1].contains(QStringLiteral("\"00000002\"")) &&
            revoked[1].endsWith(QStringLiteral(",\"重复\",\"\",\"\",\"销售部\",\"业务招待费\"")),
        qPrintable(revoked[1]));
    QVERIFY(log.contains(QStringLiteral("撤销报销")));
    // What the list says of the package's invoices, and nothing of others.
    const QStringList listed = QString::fromUtf8(member(path, "list.csv"))
                                   .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(listed.size(), 2);
    QVERIFY2(listed[1].startsWith(QStringLiteral("\"\",\"") + kFirst) &&
                 listed[1].contains(QStringLiteral(",20000.00,\"已红冲\"")),
             qPrintable(listed[1]));
    const QByteArray manifest = member(path, "manifest.json");
    QVERIFY(manifest.contains("\"claims\": 6"));
    QVERIFY(manifest.contains("\"total\": \"40400.00\""));
    QVERIFY(!manifest.contains("postgresql"));
    QCOMPARE(ArchivePackage::verify(path).join("|"), QString());
}

// A row of the index that no longer says what the original is.
void TestArchivePackage::changedIndexRowIsNamed()
{
    const QString path = exported(QStringLiteral("2026-11.zip"));
    QByteArray index = member(path, "index.csv");
    index.replace("\"" + kSecond.toLatin1() + "\"",
                  "\"24322000000489101798\""); // its number column
    tamper(path, "index.csv", index);
    const QStringList problems = ArchivePackage::verify(path);
    QVERIFY2(problems.contains(QStringLiteral("index.csv：SHA-256 不符")),
             qPrintable(problems.join(QLatin1Char('\n'))));
    QVERIFY2(problems.contains(QStringLiteral("20261110/-_24322000000489101797.xml：发票号码 "
                                              "24322000000489101797，索引写 24322000000489101798")),
             qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestArchivePackage::tamperingIsNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // null: the member removed
    QTest::addColumn<QString>("named");
    const QString original = QStringLiteral("20261110/-_24322000000489101796.xml");
    QByteArray changed = testing_support::XmlSample().bytes();
    changed[changed.size() - 3] = 'X';
    QTest::newRow("one byte changed") << original << changed << original + "：SHA-256 不符";
    QTest::newRow("an original missing") << original << QByteArray() << original + "：缺失";
    QTest::newRow("the list's row changed")
        << "list.csv" << QByteArray("\xEF\xBB\xBF\"发票号码\"\r\n")
        << "list.csv：大小不符（清单 301，实际 19）";
    QTest::newRow("an extra file")
        << "20261110/extra.pdf" << QByteArray("%PDF-1.7") << "20261110/extra.pdf：清单中没有此文件";
    QTest::newRow("the manifest changed")
        << "manifest.json" << QByteArray("{}") << "manifest.json：SHA-256 与 manifest.sha256 不符";
    // A key given twice: Qt 5's JSON parser leaked on it.
    QTest::newRow("a key twice in the manifest")
        << "manifest.json" << QByteArray(R"({"members": [{"name": "a"}], "members": "x"})")
        << "manifest.json：SHA-256 与 manifest.sha256 不符";
}

void TestArchivePackage::tamperingIsNamed()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, named);
    const QString path = exported(QStringLiteral("2026-11.zip"));
    tamper(path, name, bytes);
    const QStringList problems = ArchivePackage::verify(path);
    QVERIFY2(problems.contains(named), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestArchivePackage::forgeryIsNamed_data()
{
    QTest::addColumn<QString>("edit"); // what of the package is forged
    QTest::addColumn<QString>("named");
    const QString first = QStringLiteral("20261110/-_24322000000489101796.xml");
    const QString second = QStringLiteral("20261110/-_24322000000489101797.xml");
    QTest::newRow("one original behind two claims")
        << "two rows" << first + QStringLiteral("：2 行索引都以它为原件");
    QTest::newRow("the same, the other original named by none")
        << "two rows" << second + QStringLiteral("：不是任何索引行的原件");
    QTest::newRow("a total of its own")
        << "total" << QStringLiteral("index.csv：金额合计 40400.00，清单写 999999.99");
    QTest::newRow("an amount of its own")
        << "amount"
        << QStringLiteral("20261110/033001900211_12345671.pdf：金额 100.00，索引写 10000.0");
    QTest::newRow("an extra member")
        << "extra" << QStringLiteral("20261110/发票.pdf.exe：不是任何索引行的原件");
    QTest::newRow("a symbolic link")
        << "link" << QStringLiteral("20261110/发票.pdf.exe：是符号链接，不是文件");
    QTest::newRow("a row's digest alone of its own")
        << "digest"
        << QStringLiteral("index.csv 第 2 行：%1 的大小或 SHA-256 与清单不符").arg(first);
}

// A forger who signs the manifest again is still found out by what the
// members say against each other.
void TestArchivePackage::forgeryIsNamed()
{
    QFETCH(QString, edit);
    QFETCH(QString, named);
    const QString path = exported(QStringLiteral("2026-11.zip"));
    QByteArray index = member(path, "index.csv");
    const QString extra = QStringLiteral("20261110/发票.pdf.exe");
    if (edit == QLatin1String("two rows")) {
        const QByteArray firstDigest = Ledger::OriginalFile{{}, m_firstXml}.sha256().toLatin1();
        const QList<QByteArray> lines = index.split('\n');
        QByteArray secondLine;
        for (const QByteArray& line : lines)
            if (line.contains(kSecond.toLatin1()))
                secondLine = line;
        QByteArray firstLine;
        for (const QByteArray& line : lines)
            if (line.contains(kFirst.toLatin1()))
                firstLine = line;
        // The second claim's row now names the first claim's original.
        const QByteArray forged = secondLine.left(secondLine.indexOf("\"20261110/")) +
                                  firstLine.mid(firstLine.indexOf("\"20261110/"));
        index.replace(secondLine, forged.left(forged.size()));
        forge(path, {{"index.csv", index}});
    } else if (edit == QLatin1String("total")) {
        forge(path, {}, {}, QStringLiteral("999999.99"));
    } else if (edit == QLatin1String("amount")) {
        index.replace("\"12345671\",100.0,", "\"12345671\",10000.0,");
        forge(path, {{"index.csv", index}}, {}, QStringLiteral("50300.00"));
    } else if (edit == QLatin1String("digest")) {
        const QByteArray digest = Ledger::OriginalFile{{}, m_firstXml}.sha256().toLatin1();
        index.replace(digest, QByteArray(digest.size(), 'a'));
        forge(path, {{"index.csv", index}});
    } else if (edit == QLatin1String("extra")) {
        forge(path, {{extra, QByteArray("MZ")}});
    } else {
        forge(path, {{extra, QByteArray("/etc/passwd")}}, {extra});
    }
    const QStringList problems = ArchivePackage::verify(path);
    QVERIFY2(problems.contains(named), qPrintable(problems.join(QLatin1Char('\n'))));
    QVERIFY(!problems.contains(QStringLiteral("manifest.json：SHA-256 与 manifest.sha256 不符")));
}

void TestArchivePackage::exportNeverOntoTheRegister()
{
    const QByteArray before = testing_support::readFile(m_ledger->path());
    const Ledger::SearchCriteria month{{}, {}, {}, {}, "0", "9", "20261101", "20261130"};
    const Result<int> done = ArchivePackage::write(
        *m_ledger, month, {"1.0.0", "m.db", "-", "2026-12-17 10:00:00", "root@vm"},
        m_ledger->path());
    QVERIFY(!done);
    QCOMPARE(done.error(), Ledger::overwriteRefusal(m_ledger->path()));
    QCOMPARE(testing_support::readFile(m_ledger->path()), before);
}

void TestArchivePackage::stoppedExportLeavesNothing_data()
{
    QTest::addColumn<int>("at"); // the progress (permille) at which 取消 comes
    QTest::newRow("before it starts") << 0;
    QTest::newRow("while the ZIP is written") << 500;
}

void TestArchivePackage::stoppedExportLeavesNothing()
{
    QFETCH(int, at);
    const QString path = m_folder->file(QStringLiteral("stopped.zip"));
    std::atomic<bool> stop{at == 0};
    const auto progress = [&stop, at](int permille) {
        if (permille >= at)
            stop = true;
    };
    const Result<int> done = ArchivePackage::write(*m_ledger, {{}, {}, {}, {}, "0", "9", "0", "9"},
                                                   {}, path, {progress, &stop});
    QVERIFY(!done);
    QCOMPARE(done.error(), Ledger::kCopyCancelled);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(QDir(m_folder->path())
                 .entryList({"*.zip", ".kovira-archive-*"},
                            QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// An original changed in the register file behind the program's back, its
// digest left as it was: the export names it and writes nothing.
void TestArchivePackage::alteredOriginalFailsTheExport()
{
    alter(m_folder->file(QStringLiteral("DB/m.db")),
          "update FpFile set content = cast('<x/>' as blob) where filename = 'b.xml'");
    const QString path = m_folder->file(QStringLiteral("2026-11.zip"));
    const Result<int> done = ArchivePackage::write(
        *m_ledger, {{}, {}, {}, {}, "0", "9", "20261101", "20261130"}, {}, path);
    QVERIFY(!done);
    QVERIFY2(done.error().contains(QStringLiteral("20261110/-_24322000000489101797.xml")) &&
                 done.error().contains(QStringLiteral("SHA-256")),
             qPrintable(done.error()));
    QVERIFY(!QFileInfo::exists(path));
}

// A file kept before digests were: the package lists the digest of its bytes.
void TestArchivePackage::originalWithoutDigest()
{
    alter(m_folder->file(QStringLiteral("DB/m.db")),
          "update FpFile set sha256 = null where filename = 'b.xml'");
    const QString path = exported(QStringLiteral("2026-11.zip"));
    QVERIFY(!path.isEmpty());
    testing_support::XmlSample second;
    second.number = kSecond;
    QVERIFY(member(path, "index.csv")
                .contains(Ledger::OriginalFile{{}, second.bytes()}.sha256().toLatin1()));
    QCOMPARE(ArchivePackage::verify(path), QStringList());
}

// The same register and criteria give the same members, the manifest's time aside.
void TestArchivePackage::sameRegisterSameMembers()
{
    const QString one = exported(QStringLiteral("one.zip"));
    const QString two = exported(QStringLiteral("two.zip"));
    for (const QString& name : members(one))
        QCOMPARE(member(one, name), member(two, name));
}

// Two claims whose members' names come out alike (the codes "" and "-" both
// name "-"): each original is kept, under a name of its own.
void TestArchivePackage::alikeNamesKeepEachOriginal()
{
    const Ledger::OriginalFile other{QStringLiteral("c.xml"), m_firstXml + "\n"};
    QVERIFY(m_ledger->insertClaimOnce(claim("-", kFirst, "20241205", "20000.00"), &other).empty());
    const QString path = exported(QStringLiteral("alike.zip"));
    QVERIFY(!path.isEmpty());
    const QStringList names = members(path).filter(kFirst);
    QCOMPARE(names.size(), 2);
    QCOMPARE((QSet<QByteArray>{member(path, names[0]), member(path, names[1])}),
             (QSet<QByteArray>{m_firstXml, other.bytes}));
}

// LibreOffice's CSV import told to take quoted fields as text, as the README
// says: every code, number and digest comes back as the register holds it,
// the amounts as numbers.
// A CSV as LibreOffice Calc reads and writes it again, with the import's
// "Format quoted field as text" where `quotedAsText`, else its defaults.
QString TestArchivePackage::calcCsv(const QString& soffice, const QByteArray& csvBytes,
                                    bool quotedAsText)
{
    const QString out =
        m_folder->file(quotedAsText ? QStringLiteral("text") : QStringLiteral("plain"));
    const QString csv = m_folder->file(QStringLiteral("index.csv"));
    testing_support::writeBytes(csv, csvBytes);
    const QString options =
        quotedAsText ? QStringLiteral("44,34,76,1,,0,true") : QStringLiteral("44,34,76");
    QProcess office;
    office.start(soffice, {"-env:UserInstallation=" +
                               QUrl::fromLocalFile(m_folder->file("profile")).toString(),
                           "--headless", "--infilter=CSV:" + options, "--convert-to",
                           "csv:Text - txt - csv (StarCalc):" + options, "--outdir", out, csv});
    if (!office.waitForFinished(180000))
        return QStringLiteral("LibreOffice did not finish");
    QFile back(out + QStringLiteral("/index.csv"));
    if (!back.open(QIODevice::ReadOnly))
        return QString::fromUtf8(office.readAllStandardError());
    return QString::fromUtf8(back.readAll());
}

void TestArchivePackage::indexOpensInLibreOffice()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QFAIL("LibreOffice (soffice) is missing: run scripts/install-deps");
    const QString path = exported(QStringLiteral("2026-11.zip"));
    const QString text = calcCsv(soffice, member(path, "index.csv"), true);
    for (const QString& kept :
         {QStringLiteral("\"033001900211\",\"12345671\""),
          QStringLiteral("\"033001\",\"00000001\""), QStringLiteral("\"24322000000489101796\""),
          QStringLiteral("\"%1\"").arg(Ledger::OriginalFile{{}, m_firstXml}.sha256())})
        QVERIFY2(text.contains(kept), qPrintable(kept + QStringLiteral(" is not in\n") + text));
    QVERIFY2(text.contains(QStringLiteral(",100,")), qPrintable(text)); // an amount, a number

    // A remark that reads as a formula stays text in the default import too.
    QCOMPARE(m_ledger->correctClaim("033001", "00000001", {"张三", "李四", "=1+1"}), 1);
    const QString hostile = exported(QStringLiteral("hostile.zip"));
    const QString plainText = calcCsv(soffice, member(hostile, "index.csv"), false);
    QVERIFY2(plainText.contains(QStringLiteral("=1+1")), qPrintable(plainText));
}

// Against the register, later: a revocation and a correction since the export.
void TestArchivePackage::comparedWithTheRegister()
{
    // Fields a spreadsheet would take as formulas or that break a line are
    // written so, and read back as the register holds them.
    QCOMPARE(m_ledger->correctClaim("033001900211", "12345671",
                                    {"@张三", "'李四", QStringLiteral("=1+1\r\n-2\t\0")}),
             1);
    const QString guarded = exported(QStringLiteral("guarded.zip"));
    const QString index = QString::fromUtf8(member(guarded, "index.csv"));
    QVERIFY2(index.contains(QStringLiteral("\"'@张三\",\"''李四\",\"'=1+1  -2  \"")),
             qPrintable(index));
    QCOMPARE(ArchivePackage::verify(guarded), QStringList());
    QCOMPARE(ArchivePackage::compare(guarded, *m_ledger), QStringList());
    QCOMPARE(m_ledger->correctClaim("033001900211", "12345671", {"张三", "李四", ""}), 1);

    const QString path = exported(QStringLiteral("2026-11.zip"));
    QCOMPARE(ArchivePackage::compare(path, *m_ledger), QStringList());
    QCOMPARE(m_ledger->revokeClaim("", kSecond, QStringLiteral("作废")), 1);
    // Each of the three names alone, corrected since the export.
    QCOMPARE(m_ledger->correctClaim("033001", "00000001", {"张三", "李四", "再改"}), 1);
    QCOMPARE(m_ledger->correctClaim("033001900211", "12345671", {"张三", "赵六", ""}), 1);
    QCOMPARE(m_ledger->correctClaim("033001900211", "12345672", {"王五", "李四", ""}), 1);
    QCOMPARE(ArchivePackage::compare(path, *m_ledger),
             (QStringList{
                 "-/24322000000489101797：登记库中已无此报销（已撤销）",
                 "033001900211/12345671：报销信息已修改（现为 报销人 张三，核验人 赵六，备注 ）",
                 "033001900211/12345672：报销信息已修改（现为 报销人 王五，核验人 李四，备注 ）",
                 "033001/00000001：报销信息已修改（现为 报销人 张三，核验人 李四，备注 再改）"}));
}

// A package made before the index carried the amounts paid: its fifteen
// columns still verify, and a row short of them is still named.
void TestArchivePackage::formerIndexStillVerifies()
{
    const QString path = exported(QStringLiteral("2026-11.zip"));
    QStringList lines = QString::fromUtf8(member(path, "index.csv")).split(QStringLiteral("\r\n"));
    for (QString& line : lines)
        if (!line.isEmpty())
            line = line.section(QLatin1Char(','), 0, ArchivePackage::kFormerIndexWidth - 1);
    forge(path, {{"index.csv", lines.join(QStringLiteral("\r\n")).toUtf8()}});
    QCOMPARE(ArchivePackage::verify(path).join("|"), QString());
    lines[1] = lines[1].section(QLatin1Char(','), 0, ArchivePackage::kFormerIndexWidth - 2);
    forge(path, {{"index.csv", lines.join(QStringLiteral("\r\n")).toUtf8()}});
    QVERIFY2(ArchivePackage::verify(path).contains(QStringLiteral("index.csv 第 2 行：列数不符")),
             qPrintable(ArchivePackage::verify(path).join('|')));
}

QTEST_MAIN(TestArchivePackage)
#include "test_archive_package.moc"
