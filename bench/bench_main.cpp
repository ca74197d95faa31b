// Measures the daily paths on large ledgers and prints `name: value unit`
// lines, then one summary line. Every figure is measured in this run.
#include "claim_generator.h"

#include "capture/batch_window.h"
#include "capture/capture_workflow.h"
#include "capture/invoice_form.h"
#include "capture/scan_window.h"
#include "check/recheck_run.h"
#include "einvoice/invoice_file.h"
#include "invoice/qr_payload.h"
#include "support/check_service_double.h"
#include "support/einvoice_files.h"
#include "support/imap_server.h"
#include "support/invoice_pdf.h"
#include "support/invoice_photo.h"
#include "support/jbig2_writer.h"
#include "support/mail_files.h"

#include "history/archive_package.h"
#include "history/history_window.h"
#include "history/reconcile_window.h"
#include "history/result_model.h"
#include "ledger/compact_date.h"
#include "ledger/ledger.h"
#include "ledger/pg_connection.h"
#include "platform/paths.h"
#include "reconcile/invoice_list.h"
#include "reconcile/reconciliation.h"
#include "sheets/text_table.h"
#include "sheets/workbook_writer.h"
#include "sheets/xlsx_writer.h"
#include "support/postgres_cluster.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median wall time of `runs` calls, in milliseconds.
double timeMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(times);
}

void figure(const QString& name, double value, const char* unit)
{
    std::printf("%s: %.3f %s\n", name.toUtf8().constData(), value, unit);
    std::fflush(stdout);
}

struct Goal
{
    QString name;
    bool met;
};
std::vector<Goal> goals;

void goal(const QString& name, bool met)
{
    goals.push_back({name, met});
}

double peakResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Starts the peak anew (Linux: writing 5 to clear_refs resets VmHWM), so
// that peakResidentMb() tells what one step needed. The heap that earlier
// steps freed goes back to the system first: it is not this step's.
void resetPeak()
{
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

Ledger::SearchCriteria defaultCriteria()
{
    return {{},
            {},
            {},
            {},
            QStringLiteral("20200101"),
            compact_date::of(QDate::currentDate()),
            QStringLiteral("20200101"),
            compact_date::of(QDate::currentDate())};
}

void copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    QFile::copy(from, to);
}

// --table: run in a child process so its peak memory is its own.
int tableChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    InfoSqlWindow window(Ledger(paths::ledgerFile()), UiSeams::system());
    window.openHistory();
    QElapsedTimer t;
    t.start();
    window.presssql();
    double firstMs = -1;
    while (window.searching()) {
        QCoreApplication::processEvents(
            QEventLoop::WaitForMoreEvents); // sleeps as the real loop does
        if (firstMs < 0 && window.results().rows() > 0)
            firstMs = t.nsecsElapsed() / 1e6;
    }
    QCoreApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("%.3f %.1f %d %.3f\n", ms, peakResidentMb(), window.results().rows(), firstMs);
    return 0;
}

void lookups(const QString& folder)
{
    for (int64_t size : {10000, 100000, 1000000}) {
        const QString indexed = folder + QStringLiteral("/lookup-%1.db").arg(size);
        const QString older = folder + QStringLiteral("/lookup-%1-older.db").arg(size);
        ClaimGenerator::makeLedger(indexed, size, 2019, 2026);
        copyFile(indexed, older);
        sqlite3* db = nullptr;
        sqlite3_open(older.toUtf8().constData(), &db);
        sqlite3_exec(db, "drop index FpMain_invoice", nullptr, nullptr, nullptr);
        sqlite3_close(db);

        const auto perLookupUs = [size](const QString& path, int count) {
            const Ledger ledger(path);
            std::vector<double> each;
            for (int round = 0; round < 5; ++round) {
                QElapsedTimer t;
                t.start();
                for (int i = 0; i < count; ++i) {
                    const int64_t k = (int64_t(i) * 104729 + round) % size;
                    if (ledger
                            .findClaimByInvoice(ClaimGenerator::code(k), ClaimGenerator::number(k))
                            .empty())
                        std::printf("lookup missed %lld\n", static_cast<long long>(k));
                }
                each.push_back(t.nsecsElapsed() / 1e3 / count);
            }
            return median(each);
        };
        const double with = perLookupUs(indexed, 2000);
        // The floor in raw SQLite: open, read the schema (the first prepare), an
        // indexed step, close. One connection per operation costs at least this.
        const QByteArray file = indexed.toUtf8();
        std::vector<double> open, floor;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < 2000; ++i) {
                sqlite3* raw = nullptr;
                sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
                sqlite3_close(raw);
            }
            open.push_back(t.nsecsElapsed() / 1e3 / 2000);
            t.restart();
            for (int i = 0; i < 2000; ++i) {
                sqlite3* raw = nullptr;
                sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(raw,
                                   "select claimant from FpMain where fpcode='1' and fpnum='2'", -1,
                                   &st, nullptr);
                sqlite3_step(st);
                sqlite3_finalize(st);
                sqlite3_close(raw);
            }
            floor.push_back(t.nsecsElapsed() / 1e3 / 2000);
        }
        figure(QStringLiteral("lookup_floor_open_close_%1").arg(size), median(open), "us");
        figure(QStringLiteral("lookup_floor_open_schema_step_%1").arg(size), median(floor), "us");
        figure(QStringLiteral("lookup_indexed_to_floor_%1").arg(size), with / median(floor), "x");
        const double without = perLookupUs(older, size >= 1000000 ? 5 : 50);
        figure(QStringLiteral("lookup_indexed_%1").arg(size), with, "us");
        figure(QStringLiteral("lookup_unindexed_%1").arg(size), without, "us");
        figure(QStringLiteral("lookup_ratio_%1").arg(size), without / with, "x");
        if (size == 1000000)
            goal(QStringLiteral("lookup_indexed_1000000 <= 50 us"), with <= 50);
        if (size != 1000000)
            QFile::remove(indexed);
        QFile::remove(older);
    }
}

void save(const QString& folder)
{
    const QString path = folder + QStringLiteral("/lookup-1000000.db");
    const Ledger ledger(path);
    int next = 0;
    const double ms = timeMs(9, [&] {
        const QString code = QStringLiteral("9%1").arg(next++, 11, 10, QLatin1Char('0'));
        if (ledger.findClaimDate(code, QStringLiteral("00000001")).empty())
            ledger.insertClaim(
                {code, "00000001", "100.00", "20210316", "1", "张伟", "20210320", "王芳", "", ""});
    });
    figure(QStringLiteral("save_1000000"), ms, "ms");
    QFile::remove(path);
}

double shellMs(const QString& path)
{
    const QString sql =
        QStringLiteral(
            "select fpcode,fpnum,ttamount,kpdate,claimant,claimdate,chker,remark from FpMain where "
            "fpcode like '%%' and fpnum like '%%' and claimant like '%%' and chker like '%%' and "
            "kpdate>='20200101' and kpdate<='%1' and claimdate>='20200101' and claimdate<='%1'")
            .arg(compact_date::of(QDate::currentDate()));
    return timeMs(5, [&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path, sql});
        p.waitForFinished(-1);
    });
}

void searchAndTable(const QString& folder, const char* self)
{
    for (int rows : {100000, 1000000}) {
        const QString work = folder + QStringLiteral("/table-%1").arg(rows);
        QDir().mkpath(work + QStringLiteral("/DB"));
        const QString path = work + QStringLiteral("/DB/m.db");
        ClaimGenerator::makeLedger(path, rows, 2020, 2026);

        if (rows == 100000) {
            const Ledger ledger(path);
            int found = 0;
            const double ms = timeMs(5, [&] {
                found = 0;
                ledger.search(defaultCriteria(), [&](const Ledger::SearchRow&) { ++found; });
            });
            const double shell = shellMs(path);
            figure(QStringLiteral("search_100000"), ms, "ms");
            figure(QStringLiteral("search_shell_100000"), shell, "ms");
            figure(QStringLiteral("search_ratio_to_shell"), ms / shell, "x");
            figure(QStringLiteral("search_rows"), found, "rows");
            goal(QStringLiteral("search <= 1.5 x shell"), ms <= 1.5 * shell);
        }

        std::vector<double> times;
        std::vector<double> firsts;
        double peak = 0;
        for (int run = 0; run < 3; ++run) {
            QProcess child;
            child.setWorkingDirectory(work);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            child.setProcessEnvironment(env);
            child.start(QString::fromLocal8Bit(self), {QStringLiteral("--table")});
            child.waitForFinished(-1);
            const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
            times.push_back(out.value(0).toDouble());
            peak = std::max(peak, out.value(1).toDouble());
            firsts.push_back(out.value(3).toDouble());
        }
        const double ms = median(times);
        const double first = median(firsts);
        figure(QStringLiteral("table_%1").arg(rows), ms, "ms");
        figure(QStringLiteral("table_%1_first_rows").arg(rows), first, "ms");
        figure(QStringLiteral("table_%1_peak").arg(rows), peak, "MB");
        goal(QStringLiteral("table_%1 first rows <= 200 ms").arg(rows), first >= 0 && first <= 200);
        if (rows == 100000) {
            goal(QStringLiteral("table_100000 <= 1000 ms"), ms <= 1000);
            goal(QStringLiteral("table_100000_peak <= 150 MB"), peak <= 150);
        } else {
            const double shell = shellMs(path);
            figure(QStringLiteral("search_shell_1000000"), shell, "ms");
            figure(QStringLiteral("table_1000000_to_shell"), ms / shell, "x");
            goal(QStringLiteral("table_1000000 <= 1500 ms"), ms <= 1500);
            goal(QStringLiteral("table_1000000 <= 1.5 x shell"), ms <= 1.5 * shell);
            goal(QStringLiteral("table_1000000_peak <= 200 MB"), peak <= 200);
            // The month-end summary over every claim, as the summary window asks it.
            const Ledger ledger(path);
            for (const auto& [name, grouping] : {std::pair{"claimant", Ledger::Grouping::Claimant},
                                                 std::pair{"month", Ledger::Grouping::Month},
                                                 std::pair{"type", Ledger::Grouping::Type}}) {
                const double summaryMs =
                    timeMs(5, [&] { ledger.summarize(defaultCriteria(), grouping); });
                figure(QStringLiteral("summary_%1_1000000").arg(QLatin1String(name)), summaryMs,
                       "ms");
                goal(QStringLiteral("summary by %1 at 1M <= 500 ms").arg(QLatin1String(name)),
                     summaryMs <= 500);
            }
        }
        QDir(work).removeRecursively();
    }
}

void exports()
{
    for (int rows : {65535, 1000000}) {
        // The export reads the history table's model, as the window does.
        const GeneratedTable source(rows);
        ResultModel table;
        ResultModel::Builder builder;
        Ledger::SearchRow row;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 8; ++c)
                row[static_cast<size_t>(c)] = StoredValue::fromText(source.text(r, c));
            builder.add(row);
        }
        table.setRows(std::move(builder));
        qint64 bytes = 0;
        const double ms = timeMs(rows > 100000 ? 1 : 5, [&] {
            bytes = WorkbookWriter::file(InfoSqlWindow::DataRowName, table).size();
        });
        figure(QStringLiteral("export_%1").arg(rows), ms, "ms");
        figure(QStringLiteral("export_%1_rate").arg(rows), bytes / 1e6 / (ms / 1e3), "MB/s");
        if (rows == 65535)
            goal(QStringLiteral("export_65535 <= 300 ms"), ms <= 300);
        // The same rows as a current workbook, written to a file as the export does.
        QTemporaryDir out;
        bool written = false;
        const double xlsxMs = timeMs(rows > 100000 ? 1 : 5, [&] {
            written = XlsxWriter::save(out.filePath(QStringLiteral("out.xlsx")),
                                       InfoSqlWindow::DataRowName, table)
                          .ok();
        });
        figure(QStringLiteral("export_xlsx_%1").arg(rows), xlsxMs, "ms");
        figure(QStringLiteral("export_xlsx_%1_vs_xls").arg(rows), xlsxMs / ms, "x");
        if (rows == 1000000)
            goal(QStringLiteral("export_xlsx_1000000 <= 2x the .xls"), written && xlsxMs <= 2 * ms);
    }
}

// An e-invoice PDF from open to payload: rendering the first page and
// decoding its code, the program's own work before the form.
void einvoice(const QString& folder)
{
    const QString path = folder + QStringLiteral("/einvoice.pdf");
    const QString payload = QStringLiteral("01,32,,26612000001370829031,4099.00,20260710,,4D8B");
    testing_support::writeInvoicePdf(path, {payload});
    const InvoiceFile reader(
        QrPayload::rule(InvoiceTypes::fromSetting(QStringLiteral("32"), QStringLiteral("-"))));
    bool read = false;
    const double ms = timeMs(7, [&] {
        const InvoiceFile::Read r = reader.read(path);
        read = r && r->payload == payload;
    });
    figure(QStringLiteral("einvoice_pdf"), ms, "ms");
    goal(QStringLiteral("einvoice_pdf read"), read);
    goal(QStringLiteral("einvoice_pdf <= 300 ms"), ms <= 300);

    // A PDF without its code (converted from an OFD): rendered, no code found,
    // then read from its text layer.
    const QString converted = folder + QStringLiteral("/converted.pdf");
    testing_support::writeInvoicePdfText(
        converted,
        {QStringLiteral("电子发票（普通发票）"), QStringLiteral("发票代码：033002100611"),
         QStringLiteral("发票号码：05214427"), QStringLiteral("开票日期：2022年05月05日"),
         QStringLiteral("合    计 ¥510.68 ¥15.32"),
         QStringLiteral("价税合计（大写） 伍佰贰拾陆圆整 （小写）¥526.00")});
    bool fromText = false;
    const double textMs = timeMs(7, [&] {
        const InvoiceFile::Read r = reader.read(converted);
        fromText = r && r->source == InvoiceFile::Source::TextLayer;
    });
    figure(QStringLiteral("einvoice_pdf_text_layer"), textMs, "ms");
    goal(QStringLiteral("einvoice_pdf_text_layer read"), fromText);
    goal(QStringLiteral("einvoice_pdf_text_layer <= 300 ms"), textMs <= 300);

    // An OFD made from the tax authority's template: its code a JBIG2 image
    // beside the seal's picture, the custom data holding the invoice too.
    const QString ofd = folder + QStringLiteral("/template.ofd");
    QImage seal(400, 400, QImage::Format_RGB32);
    seal.fill(Qt::red);
    testing_support::writeBytes(
        ofd, testing_support::zipArchive(
                 {{"OFD.xml", testing_support::ofdRoot({{"发票号码", "26612000001370829031"},
                                                        {"开票日期", "2026年07月10日"},
                                                        {"合计金额", "4099.00"}})},
                  {"Doc_0/Res/seal.png", testing_support::png(seal)},
                  {"Doc_0/image_3.jb2",
                   testing_support::jbig2Bytes(testing_support::qrImage(payload, 4))}}));
    bool fromCode = false;
    const double ofdMs = timeMs(7, [&] {
        const InvoiceFile::Read r = reader.read(ofd);
        fromCode = r && r->payload == payload && r->source == InvoiceFile::Source::QrCode;
    });
    figure(QStringLiteral("einvoice_ofd_jbig2"), ofdMs, "ms");
    goal(QStringLiteral("einvoice_ofd_jbig2 read from its code"), fromCode);
    goal(QStringLiteral("einvoice_ofd_jbig2 <= 300 ms"), ofdMs <= 300);

    // A phone's photo of a paper invoice (the tests' own: slanted, a shadow
    // across the code, soft, JPEG): the plain decoding misses it, the
    // harder search finds it.
    const QString photo = folder + QStringLiteral("/IMG_0612.jpg");
    const QString paper = QStringLiteral("01,01,4400154130,12270238,6405.98,20160612,,E236,");
    testing_support::writeBytes(photo, testing_support::invoicePhoto(paper));
    bool fromPhoto = false;
    const double photoMs = timeMs(7, [&] {
        const InvoiceFile::Read r = reader.read(photo);
        fromPhoto = r && r->payload == paper && r->source == InvoiceFile::Source::Photo;
    });
    figure(QStringLiteral("einvoice_phone_photo"), photoMs, "ms");
    goal(QStringLiteral("einvoice_phone_photo read"), fromPhoto);
    goal(QStringLiteral("einvoice_phone_photo <= 1 s"), photoMs <= 1000);
    // A photo in which no code is found at all: the whole search, then the answer.
    QImage blank(1250, 860, QImage::Format_RGB32);
    blank.fill(QColor(200, 195, 180));
    const QString nothing = folder + QStringLiteral("/IMG_0613.jpg");
    blank.save(nothing, "JPEG", 60);
    const double nothingMs = timeMs(5, [&] { reader.read(nothing); });
    figure(QStringLiteral("einvoice_photo_without_code"), nothingMs, "ms");
    goal(QStringLiteral("einvoice_photo_without_code <= 1 s"), nothingMs <= 1000);

    // A hostile file the fuzzer found: Poppler sets up 2.5 GB of glyph caches
    // for it. The worst single input is answered within 2 s.
    const QString hostile = QStringLiteral(KOVIRA_TEST_DATA "/huge-glyph-cache.pdf");
    bool answered = false;
    const double hostileMs = timeMs(
        5, [&] { answered = reader.read(hostile).error() == QStringLiteral("文件中没有二维码"); });
    figure(QStringLiteral("einvoice_pdf_huge_glyph_cache"), hostileMs, "ms");
    goal(QStringLiteral("einvoice_pdf_huge_glyph_cache answered"), answered);
    goal(QStringLiteral("einvoice_pdf_huge_glyph_cache <= 2 s"), hostileMs <= 2000);
}

void startup(const QString& folder)
{
    const QString work = folder + QStringLiteral("/startup");
    QDir().mkpath(work + QStringLiteral("/DB"));
    QDir().mkpath(work + QStringLiteral("/config"));
    QDir().mkpath(work + QStringLiteral("/img"));
    for (const QString& name : QDir(QStringLiteral(KOVIRA_RESOURCES "/img")).entryList(QDir::Files))
        QFile::copy(QStringLiteral(KOVIRA_RESOURCES "/img/") + name, work + "/img/" + name);
    QFile::copy(QStringLiteral(KOVIRA_RESOURCES "/config/user.ini"), work + "/config/user.ini");
    QFile::copy(QStringLiteral(KOVIRA_VERSION_INI), work + "/config/Version.ini");
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 closed = probe.serverPort();
    probe.close();
    QFile ini(work + "/config/connect.ini");
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[connect]\nhost=127.0.0.1\nport=%1\n").arg(closed).toUtf8());
    ini.close();
    ClaimGenerator::makeLedger(work + "/DB/m.db", 1000000, 2019, 2026);

    const double ms = timeMs(5, [&] {
        QProcess p;
        p.setWorkingDirectory(work);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        QByteArray out;
        p.start(QStringLiteral(KOVIRA_BINARY), QStringList());
        // The news line is written while the main window is built, just before it is shown.
        while (!out.contains("News unavailable") && p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(5);
            out += p.readAllStandardOutput();
        }
        p.kill();
        p.waitForFinished();
    });
    figure(QStringLiteral("startup_1000000"), ms, "ms");
    goal(QStringLiteral("startup <= 300 ms"), ms <= 300);
    QDir(work).removeRecursively();
}

// The longest gap between two ticks of a 20 ms timer on the UI thread while
// `running` holds, after `start`: how long the window could not answer.
double longestGapMs(const std::function<void()>& start, const std::function<bool()>& running)
{
    QElapsedTimer clock;
    double last = 0;
    double longest = 0;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e6;
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    tick.start();
    start();
    while (running())
        QCoreApplication::processEvents(
            QEventLoop::WaitForMoreEvents); // sleeps as the real loop does
    const double now = clock.nsecsElapsed() / 1e6;
    return std::max(longest, now - last);
}

// Seams that answer every notice with OK and every dialog with cancel: the
// windows a benchmark drives never wait on the user.
UiSeams quietSeams()
{
    return {[](const platform::NoticeRequest&) { return true; },
            [](QWidget*, const FileDialogRequest&) { return std::optional<QString>(); },
            [](QWidget*, const FileDialogRequest&) { return QStringList(); },
            [] { return QDate::currentDate(); },
            [](const QString&) { return false; },
            [](QWidget*, const TextRequest&) { return std::optional<QString>(); }};
}

// The windows answer while the program waits: a check that takes 8 s, a PDF
// of 3,000 pages without a code, a search of 1M rows.
void responsiveness(const QString& folder)
{
    const UiSeams seams = quietSeams();
    const QString work = folder + QStringLiteral("/responsive");
    const Ledger ledger(work + QStringLiteral("/DB/m.db"));
    ledger.create();
    {
        // 26 bytes, one every 300 ms.
        testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"fpztDm":"0"}})",
                                                    300);
        FpInfoWindow form(seams);
        SmWindow scan(seams);
        CaptureWorkflow capture(
            form, scan,
            CaptureDecision(ledger, OnlineCheck(QStringLiteral("127.0.0.1"), quint16(service.port)),
                            QStringLiteral("91330106MA2H8K3L7Q")),
            ClaimSave(ledger), InvoiceFile(QrPayload::rule()), seams);
        capture.enterScanMode();
        QElapsedTimer took;
        took.start();
        const double gap = longestGapMs(
            [&] {
                capture.run(QStringLiteral(
                    "01,10,033001900211,12345678,100.00,20210316,12345678901234567890,ABCD,"));
            },
            [&] { return capture.checking(); });
        figure(QStringLiteral("ui_gap_check_8s"), gap, "ms");
        figure(QStringLiteral("ui_gap_check_took"), took.elapsed(), "ms");
        goal(QStringLiteral("ui gap during an 8 s check <= 100 ms"), gap <= 100);

        const QString pdf = work + QStringLiteral("/blank.pdf");
        testing_support::writeInvoicePdf(pdf, QVector<QString>(3000).toList());
        form.hide(); // the claim left: the file is read at once
        took.restart();
        const double pdfGap =
            longestGapMs([&] { capture.runFiles({pdf}); }, [&] { return capture.reading(); });
        figure(QStringLiteral("ui_gap_pdf_3000_pages"), pdfGap, "ms");
        figure(QStringLiteral("pdf_3000_pages_took"), took.elapsed(), "ms");
        goal(QStringLiteral("ui gap while reading a 3,000-page PDF <= 100 ms"), pdfGap <= 100);
    }
    {
        const QString path = work + QStringLiteral("/DB/big.db");
        ClaimGenerator::makeLedger(path, 1000000, 2020, 2026);
        InfoSqlWindow history{Ledger(path), seams};
        history.openHistory();
        const double gap =
            longestGapMs([&] { history.presssql(); }, [&] { return history.searching(); });
        figure(QStringLiteral("ui_gap_search_1000000"), gap, "ms");
        goal(QStringLiteral("ui gap during a 1M-row search <= 100 ms"), gap <= 100);
    }
    QDir(work).removeRecursively();
}

// 导出凭证 of 100,000 claims from the history window, as the clerk starts
// it: the claims read, the lines made and a 金蝶 KIS workbook written beside
// the UI thread; how long, and the UI thread's longest gap meanwhile.
void voucherFigures(const QString& folder)
{
    const QString work = folder + QStringLiteral("/vouchers");
    const QString path = work + QStringLiteral("/DB/m.db");
    const QString out = work + QStringLiteral("/凭证.xlsx");
    const Ledger ledger(path);
    ledger.create();
    // A month of claims: fifty claimants' single scans of a day, a third of
    // them 专用发票 whose tax is split out, all with their totals known.
    const QString special = QStringLiteral("电子发票（增值税专用发票）");
    const QString ordinary = QStringLiteral("电子发票（普通发票）");
    for (int batch = 0; batch < 20; ++batch) {
        std::vector<Ledger::NewClaim> claims;
        for (int i = 0; i < 5000; ++i) {
            const int n = batch * 5000 + i;
            Ledger::Claim c{QString(),
                            QStringLiteral("2633200000%1").arg(n, 10, 10, QLatin1Char('0')),
                            QStringLiteral("113.00"),
                            QStringLiteral("20261201"),
                            QString(),
                            QStringLiteral("员工%1").arg(n % 50),
                            QStringLiteral("202612%1").arg(1 + n % 28, 2, 10, QLatin1Char('0')),
                            QStringLiteral("王芳"),
                            QString(),
                            n % 3 == 0 ? special : ordinary};
            c.category = n % 2 ? QStringLiteral("差旅费") : QStringLiteral("办公费");
            c.beforeTax = QStringLiteral("100.00");
            c.tax = QStringLiteral("13.00");
            c.withTax = QStringLiteral("113.00");
            claims.push_back({c, std::nullopt});
        }
        ledger.insertClaimsOnce(claims);
    }
    const UiSeams seams{[](const platform::NoticeRequest&) { return true; },
                        [out](QWidget*, const FileDialogRequest&) { return std::optional(out); },
                        [](QWidget*, const FileDialogRequest&) { return QStringList(); },
                        [] { return QDate(2026, 12, 31); },
                        [](const QString&) { return false; },
                        [](QWidget*, const TextRequest&) { return std::optional<QString>(); }};
    InfoSqlWindow::Options options;
    options.costs.categories = {{QStringLiteral("办公费"), QStringLiteral("6602.01")},
                                {QStringLiteral("差旅费"), QStringLiteral("6601.02")}};
    options.costs.creditAccount = QStringLiteral("2241.01");
    options.costs.inputVatAccount = QStringLiteral("2221.01.01");
    options.costs.deductible = QStringList{QStringLiteral("31")};
    InfoSqlWindow history(ledger, seams, options);
    history.openHistory();
    history.presssql();
    while (history.searching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    auto* button = history.findChild<QPushButton*>(QStringLiteral("vouchers"));
    QElapsedTimer took;
    took.start();
    const double gap = longestGapMs([&] { button->click(); }, [&] { return !button->isEnabled(); });
    const double ms = double(took.elapsed());
    figure(QStringLiteral("vouchers_100000"), ms, "ms");
    figure(QStringLiteral("vouchers_100000_written"), double(QFileInfo(out).size()) / 1e6, "MB");
    figure(QStringLiteral("ui_gap_vouchers_100000"), gap, "ms");
    goal(QStringLiteral("vouchers of 100,000 claims <= 2000 ms"), ms <= 2000 && QFile::exists(out));
    goal(QStringLiteral("ui gap during a 100,000-claim voucher export <= 100 ms"), gap <= 100);
    QDir(work).removeRecursively();
}

// The tax platform's list of 100,000 received invoices (an .xlsx workbook,
// half of them claimed) read, and reconciled against a register of
// 1,000,000 claims; the peak memory of both.
void reconcileFigures(const QString& folder)
{
    const QString work = folder + QStringLiteral("/reconcile");
    QDir().mkpath(work);
    const QString registerPath = work + QStringLiteral("/m.db");
    ClaimGenerator::makeLedger(registerPath, 1000000, 2020, 2026);
    // The issue dates of the register's first claims, as the generator made them.
    std::vector<QString> issued;
    ClaimGenerator replay(2020, 2026);
    for (int k = 0; k < 100000; ++k)
        issued.push_back(compact_date::shown(replay.next().kpdate));
    class ListTable final : public TextTable
    {
    public:
        explicit ListTable(const std::vector<QString>& issued) : m_issued(issued) {}
        int rows() const override { return 100000; }
        int columns() const override { return 8; }
        QString text(int row, int column) const override
        {
            // Every other invoice is one the register holds.
            const int64_t k = row % 2 == 0 ? row : 5000000 + row;
            switch (column) {
            case 0:
                return ClaimGenerator::code(k);
            case 1:
                return ClaimGenerator::number(k);
            case 2:
                return row % 2 == 0 ? m_issued[size_t(row)]
                                    : QStringLiteral("2026-12-%1")
                                          .arg(1 + row % 28, 2, 10, QLatin1Char('0'));
            case 3:
                return QStringLiteral("示例销售有限公司");
            case 4:
                return QString::number(100 + row % 900) + QStringLiteral(".00");
            case 5:
                return QString::number(113 + row % 900) + QStringLiteral(".00");
            case 6:
                return row % 100 == 0 ? QStringLiteral("已红冲") : QStringLiteral("正常");
            default:
                return row % 3 == 0 ? QStringLiteral("未入账") : QStringLiteral("已入账（扣税）");
            }
        }
        bool amountColumn(int column) const override { return column == 4 || column == 5; }

    private:
        const std::vector<QString>& m_issued;
    };
    const QString listPath = work + QStringLiteral("/全量发票查询导出结果.xlsx");
    const Result<void> written = XlsxWriter::save(
        listPath,
        {QStringLiteral("发票代码"), QStringLiteral("发票号码"), QStringLiteral("开票日期"),
         QStringLiteral("销方名称"), QStringLiteral("金额"), QStringLiteral("价税合计"),
         QStringLiteral("发票状态"), QStringLiteral("入账状态")},
        ListTable(issued), 200000);
    resetPeak();
    std::optional<InvoiceList> list;
    const double readMs = timeMs(1, [&] {
        auto read = InvoiceList::load(listPath);
        if (read)
            list = std::move(read.value());
    });
    size_t findings = 0;
    const Ledger ledger(registerPath);
    // The year's reconciliation: the list against the claims issued in 2026.
    const double reconcileMs = timeMs(1, [&] {
        if (list)
            findings = Reconciliation::of(*list, ledger, QStringLiteral("20260101"),
                                          QStringLiteral("20261231"))
                           .size();
    });
    // The list kept in the register, as 导入清单 keeps it, then the kept
    // list reconciled; then the same in the window, the UI thread's longest gap.
    const double keepMs = timeMs(1, [&] {
        if (list)
            ledger.importList(QStringLiteral("全量发票查询导出结果.xlsx"), QString(64, '0'),
                              list->invoices());
    });
    list.reset();
    size_t keptFindings = 0;
    const double keptMs = timeMs(1, [&] {
        keptFindings =
            Reconciliation::ofKept(ledger, QStringLiteral("20260101"), QStringLiteral("20261231"))
                .size();
    });
    const double peak = peakResidentMb();
    const UiSeams seams = quietSeams();
    ReconcileWindow window(ledger, seams, QString());
    Ledger::SearchCriteria year = Ledger::SearchCriteria::everything();
    year.issueFrom = QStringLiteral("20260101");
    year.issueTo = QStringLiteral("20261231");
    const double gap = longestGapMs([&] { window.showFor(year); }, [&] { return window.busy(); });
    figure(QStringLiteral("reconcile_list_100000_read"), readMs, "ms");
    figure(QStringLiteral("reconcile_list_100000_kept"), keepMs, "ms");
    figure(QStringLiteral("reconcile_2026_against_1000000"), reconcileMs, "ms");
    figure(QStringLiteral("reconcile_kept_2026_against_1000000"), keptMs, "ms");
    figure(QStringLiteral("reconcile_findings"), double(findings), "");
    figure(QStringLiteral("reconcile_peak"), peak, "MB");
    figure(QStringLiteral("ui_gap_reconcile_window"), gap, "ms");
    goal(QStringLiteral("a list of 100,000 invoices read and kept <= 3 s"),
         written && keepMs > 0 && readMs + keepMs <= 3000);
    goal(QStringLiteral("reconciled against 1,000,000 claims <= 2 s"),
         reconcileMs <= 2000 && keptMs <= 2000 && keptFindings == findings);
    goal(QStringLiteral("reconciliation peak <= 300 MB"), peak <= 300);
    goal(QStringLiteral("ui gap while 对账 reconciles 1,000,000 claims <= 100 ms"),
         gap <= 100 && window.findings().size() == findings);
    QDir(work).removeRecursively();
}

// 收取邮件发票 of 1,000 mails with one PDF invoice each from a loopback IMAP
// server (dovecot), the batch window reading and checking every file: how
// long, the peak memory, the UI thread's longest gap meanwhile.
void mailFigures(const QString& folder)
{
    testing_support::ImapServer server;
    if (!server.ok()) {
        figure(QStringLiteral("mail_1000_collected"), -1, "ms");
        goal(QStringLiteral("1,000 mails collected and read <= 60 s"), false);
        return;
    }
    const QString pdf = folder + QStringLiteral("/mail-invoice.pdf");
    for (int n = 0; n < 1000; ++n) {
        testing_support::writeInvoicePdf(
            pdf, {QStringLiteral("01,32,,2661200000137%1,100.00,20261220,,4D8B")
                      .arg(1000000 + n, 7, 10, QLatin1Char('0'))});
        QFile file(pdf);
        if (!file.open(QIODevice::ReadOnly))
            return;
        server.deliver(testing_support::mixedMail(
            "Subject: invoice\r\n",
            {testing_support::attachedFile(
                "application/pdf", "attachment; filename=\"" + QByteArray::number(n) + ".pdf\"",
                file.readAll())}));
    }
    const Ledger ledger(folder + QStringLiteral("/mail/DB/m.db"));
    ledger.create();
    const testing_support::CheckServiceDouble service(R"({"message":"ok","data":{"fpztDm":"0"}})");
    const InvoiceTypes types = InvoiceTypes::fromSetting(QStringLiteral("31,32"), "user.ini");
    BatchWindow::Mailbox mailbox;
    mailbox.settings.imap = server.mailbox();
    mailbox.secrets = SecretStore::inMemory();
    mailbox.secrets->write(mailbox.settings.key(),
                           QLatin1String(testing_support::ImapServer::kPassword));
    BatchWindow window(
        ledger,
        CaptureDecision(ledger, OnlineCheck(QStringLiteral("127.0.0.1"), quint16(service.port)),
                        QStringLiteral("91330106MA2H8K3L7Q"), types),
        InvoiceFile(QrPayload::rule(types)), types, quietSeams(), QString(), CostLists(), mailbox);
    resetPeak();
    QElapsedTimer took;
    took.start();
    const double gap =
        longestGapMs([&] { window.collectMail(); },
                     [&] { return window.collecting() || window.batch().checking(); });
    const double ms = double(took.elapsed());
    const double peak = peakResidentMb();
    int claimable = 0;
    for (int row = 0; row < window.batch().size(); ++row)
        claimable += window.batch().status(row) == ClaimBatch::Status::Claimable;
    figure(QStringLiteral("mail_1000_collected"), ms, "ms");
    figure(QStringLiteral("mail_1000_lines_claimable"), double(claimable), "");
    figure(QStringLiteral("mail_1000_peak"), peak, "MB");
    figure(QStringLiteral("ui_gap_mail_1000"), gap, "ms");
    goal(QStringLiteral("1,000 mails collected and read <= 60 s"),
         ms <= 60000 && claimable == 1000);
    goal(QStringLiteral("mail collection peak <= 300 MB"), peak <= 300);
    goal(QStringLiteral("ui gap while collecting 1,000 mails <= 100 ms"), gap <= 100);
}

// The register on a throw-away PostgreSQL cluster at 1M claims: look-ups on
// the kept connection, contains-search with and without the trigram indexes.
// An archive package of 10,000 claims with 1 GB of originals (e-invoice XML
// files of 100 KB) against `zip -0 -r` of the same files, and its
// verification against `sha256sum` of them, in the same run.
void archiveFigures(const QString& folder)
{
    const QString path = folder + QStringLiteral("/archive.db");
    const Ledger ledger(path);
    ledger.create();
    const QString files = folder + QStringLiteral("/archive-files");
    QDir().mkpath(files);
    for (int batch = 0; batch < 20; ++batch) {
        std::vector<Ledger::NewClaim> claims;
        for (int i = 0; i < 500; ++i) {
            testing_support::XmlSample sample;
            sample.number =
                QStringLiteral("2432200000048%1").arg(batch * 500 + i, 7, 10, QLatin1Char('0'));
            QByteArray bytes = sample.bytes();
            bytes += "<!--" + QByteArray(100 * 1024 - bytes.size() - 8, 'x') + "-->\n";
            testing_support::writeBytes(files + QLatin1Char('/') + sample.number + ".xml", bytes);
            claims.push_back({{QString(), sample.number, sample.withTax, "20241205", "", "张伟",
                               "20261110", "王芳", "", ""},
                              Ledger::OriginalFile{QStringLiteral("f.xml"), bytes}});
        }
        ledger.insertClaimsOnce(claims);
    }
    const QString package = folder + QStringLiteral("/archive.zip");
    const QString zipped = folder + QStringLiteral("/archive-zip.zip");
    const double zipMs = timeMs(1, [&] {
        QFile::remove(zipped);
        QProcess zip;
        zip.setWorkingDirectory(files);
        zip.start(QStringLiteral("zip"), {"-0", "-r", "-q", zipped, "."});
        zip.waitForFinished(-1);
    });
    resetPeak();
    const double exportMs = timeMs(1, [&] {
        QFile::remove(package);
        ArchivePackage::write(ledger, Ledger::SearchCriteria::everything(), {}, package);
    });
    const double exportPeak = peakResidentMb();
    const double sumMs = timeMs(1, [&] {
        QProcess sum;
        sum.setWorkingDirectory(files);
        sum.start(QStringLiteral("sh"), {"-c", "sha256sum *.xml > /dev/null"});
        sum.waitForFinished(-1);
    });
    int problems = -1;
    resetPeak();
    QStringList found;
    const double verifyMs = timeMs(1, [&] { found = ArchivePackage::verify(package); });
    problems = static_cast<int>(found.size());
    for (const QString& p : found.mid(0, 3))
        std::fprintf(stderr, "archive problem: %s\n", p.toUtf8().constData());
    const double verifyPeak = peakResidentMb();
    figure(QStringLiteral("archive_export_10000"), exportMs, "ms");
    figure(QStringLiteral("zip_0_r_10000"), zipMs, "ms");
    figure(QStringLiteral("archive_export_vs_zip"), exportMs / zipMs, "x");
    figure(QStringLiteral("archive_verify_10000"), verifyMs, "ms");
    figure(QStringLiteral("sha256sum_10000"), sumMs, "ms");
    figure(QStringLiteral("archive_verify_vs_sha256sum"), verifyMs / sumMs, "x");
    figure(QStringLiteral("archive_verify_problems"), problems, "");
    figure(QStringLiteral("archive_export_peak"), exportPeak, "MB");
    figure(QStringLiteral("archive_verify_peak"), verifyPeak, "MB");
    goal(QStringLiteral("archive export <= 1.5x zip -0 -r"), exportMs <= 1.5 * zipMs);
    goal(QStringLiteral("archive verification <= 1.5x sha256sum"), verifyMs <= 1.5 * sumMs);
    goal(QStringLiteral("archive verification finds the sound package sound"), problems == 0);
    goal(QStringLiteral("archive export and verification peak <= 200 MB"),
         std::max(exportPeak, verifyPeak) <= 200);
    QDir(files).removeRecursively();
    for (const QString& f : {path, package, zipped})
        QFile::remove(f);
}

// The re-check of 1,000 claims against a check service answering in 50 ms,
// three at a time, beside the UI thread: how long, and the UI thread's
// longest stall meanwhile (a 10 ms timer's longest gap).
void recheckFigures(const QString& folder)
{
    const QString path = folder + QStringLiteral("/recheck.db");
    const Ledger ledger(path);
    ledger.create();
    std::vector<Ledger::NewClaim> claims;
    for (int n = 0; n < 1000; ++n)
        claims.push_back({{"033001", QString::number(10000000 + n), "100.00", "20261101",
                           "12345678901234567890", "张伟", "20261110", "王芳", "", ""},
                          std::nullopt});
    ledger.insertClaimsOnce(claims);
    httplib::Server service;
    service.Get("/check", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        res.set_content(R"({"message":"查验成功","data":{"fpztDm":"0"}})", "application/json");
    });
    const int port = service.bind_to_any_port("127.0.0.1");
    std::thread listening([&service] { service.listen_after_bind(); });
    while (!service.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const RecheckRun run(OnlineCheck(QStringLiteral("127.0.0.1"), quint16(port)),
                         QStringLiteral("91330106MA2H8K3L7X"), ledger);
    const auto targets = ledger.recheckTargets(Ledger::SearchCriteria::everything());
    std::atomic<bool> done{false};
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] {
        run.run(targets);
        done = true;
    });
    qint64 last = clock.elapsed();
    qint64 stall = 0;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        stall = std::max(stall, now - last);
        last = now;
        if (done)
            loop.quit();
    });
    tick.start(10);
    loop.exec();
    worker.join();
    const double ms = double(clock.elapsed());
    service.stop();
    listening.join();
    figure(QStringLiteral("recheck_1000_claims"), ms, "ms");
    figure(QStringLiteral("recheck_longest_ui_stall"), double(stall), "ms");
    goal(QStringLiteral("re-check of 1,000 claims (50 ms each) <= 25 s"), ms <= 25000);
    goal(QStringLiteral("UI stall during a re-check <= 100 ms"), stall <= 100);
    QFile::remove(path);
}

// Backup of a 2 GB register (20,000 claims, each with a 100 KB original)
// against cp of the same file, both from a warm cache, and against the floor
// of a verified copy; then the check a restore makes of that backup, and the
// restore itself.
void backupFigures(const QString& folder)
{
    const QString path = folder + QStringLiteral("/backup-2gb.db");
    const Ledger ledger(path);
    ledger.create();
    QByteArray content(100 * 1024, 'x');
    for (int batch = 0; batch < 40; ++batch) {
        std::vector<Ledger::NewClaim> claims;
        for (int i = 0; i < 500; ++i) {
            const int n = batch * 500 + i;
            content.replace(0, 8, QByteArray::number(n).rightJustified(8, '0'));
            claims.push_back({{QString::number(100000000 + n), "00000001", "100.00", "20210316",
                               "1", "张伟", "20210320", "王芳", "", ""},
                              Ledger::OriginalFile{QStringLiteral("f.pdf"), content}});
        }
        ledger.insertClaimsOnce(claims);
    }
    const QString copied = folder + QStringLiteral("/backup-cp.db");
    const QString backup = folder + QStringLiteral("/backup-2gb.bak");
    const QString floorCopy = folder + QStringLiteral("/backup-floor.db");
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(program, arguments);
        p.waitForFinished(-1);
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    const double cpMs = timeMs(3, [&] {
        QFile::remove(copied);
        run(QStringLiteral("cp"), {path, copied});
    });
    // What the disk itself needs to hold the bytes: cp, then one sync of the copy.
    const double cpSyncMs = timeMs(3, [&] {
        QFile::remove(copied);
        run(QStringLiteral("cp"), {path, copied});
        run(QStringLiteral("sync"), {copied});
    });
    // The floor of a verified backup: SQLite's own page copy, an integrity
    // check of the copy and one sync of it.
    bool floorMade = true;
    const double floorMs = timeMs(3, [&] {
        QFile::remove(floorCopy);
        floorMade =
            run(QStringLiteral("sqlite3"), {path, QStringLiteral(".backup ") + floorCopy}) &&
            run(QStringLiteral("sqlite3"), {floorCopy, QStringLiteral("pragma integrity_check")}) &&
            run(QStringLiteral("sync"), {floorCopy}) && floorMade;
    });
    QFile::remove(floorCopy);
    QFile::remove(copied);
    bool backedUp = true;
    const double backupMs = timeMs(3, [&] { backedUp = ledger.backup(backup).ok() && backedUp; });
    const double checkMs = timeMs(3, [&] { Ledger::figuresOf(backup); });
    // The backup restored into the register it was made of, the current
    // content kept beside it; then into a register just set up.
    const QString keep = folder + QStringLiteral("/backup-keep.db");
    bool restored = true;
    const double restoreMs = timeMs(1, [&] {
        QFile::remove(keep);
        restored = ledger.restore(backup, keep).ok();
    });
    QFile::remove(keep);
    const QString fresh = folder + QStringLiteral("/restore-new.db");
    const Ledger freshLedger(fresh);
    double freshMs = 0;
    {
        freshLedger.create();
        freshMs = timeMs(1, [&] { restored = freshLedger.restore(backup, keep).ok() && restored; });
    }
    figure(QStringLiteral("backup_2gb"), backupMs, "ms");
    figure(QStringLiteral("cp_2gb"), cpMs, "ms");
    figure(QStringLiteral("cp_and_sync_2gb"), cpSyncMs, "ms");
    figure(QStringLiteral("verified_floor_2gb"), floorMs, "ms");
    figure(QStringLiteral("backup_2gb_vs_cp"), backupMs / cpMs, "x");
    figure(QStringLiteral("backup_2gb_vs_verified_floor"), backupMs / floorMs, "x");
    figure(QStringLiteral("restore_check_2gb"), checkMs, "ms");
    figure(QStringLiteral("restore_2gb"), restoreMs, "ms");
    figure(QStringLiteral("restore_2gb_vs_backup"), restoreMs / backupMs, "x");
    figure(QStringLiteral("restore_2gb_into_new_register"), freshMs, "ms");
    goal(QStringLiteral("backup of a 2 GB register <= 1.2x the verified floor"),
         backedUp && floorMade && backupMs <= 1.2 * floorMs);
    goal(QStringLiteral("backup of a 2 GB register <= 3x cp"), backedUp && backupMs <= 3 * cpMs);
    goal(QStringLiteral("restore check of a 2 GB backup <= 10 s"), checkMs <= 10000);
    goal(QStringLiteral("restore of a 2 GB backup <= 1.2x its backup"),
         restored && restoreMs <= 1.2 * backupMs);
    for (const QString& f : {path, backup, keep, fresh})
        QFile::remove(f);
}

void serverRegister()
{
    testing_support::PostgresCluster cluster;
    if (!cluster.ok()) {
        std::printf("server: skipped (%s)\n", cluster.error().toUtf8().constData());
        goal(QStringLiteral("server benchmarks run"), false);
        return;
    }
    const Ledger ledger = Ledger::onServer(cluster.url());
    ledger.create();
    PgConnection db(cluster.url(), 5, 600);
    const char* const trigramIndexes[] = {"fpmain_fpcode_trgm", "fpmain_fpnum_trgm",
                                          "fpmain_claimant_trgm", "fpmain_chker_trgm"};
    for (const char* index : trigramIndexes)
        db.exec(QStringLiteral("drop index %1").arg(QLatin1String(index)).toUtf8().constData());
    // Names of one surname and one or two given characters, as a register holds them.
    QElapsedTimer fill;
    fill.start();
    db.exec("insert into FpMain(fptype, fpcode, fpnum, ttamount, kpdate, chkcode, claimant, "
            "claimdate, chker, remark) "
            "select '10', lpad((i % 5000)::text, 12, '0'), lpad(i::text, 8, '0'), "
            "((i % 90000) / 100.0)::text, '2024' || lpad((1 + i % 12)::text, 2, '0') || '15', "
            "md5(i::text), "
            "(string_to_array('张王李赵刘陈杨黄周吴徐孙马朱胡郭何高林罗', NULL))[1 + i % 20] || "
            "(string_to_array('伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华', NULL))[1 + (i / "
            "20) % 25] "
            "|| case when i % 3 = 0 then '' else (string_to_array('一二三四五六七八九十', "
            "NULL))[1 + (i / 500) % 10] end, "
            "'2025' || lpad((1 + i % 12)::text, 2, '0') || '20', "
            "(string_to_array('钱会计,孙出纳,李审核,周复核', ','))[1 + i % 4], '' "
            "from generate_series(1, 1000000) i");
    std::fprintf(stderr, "server register filled in %.1f s\n", fill.elapsed() / 1000.0);
    // Now, so that the server's own vacuum does not run during the figures.
    db.exec("vacuum analyze FpMain");

    std::vector<double> each;
    for (int i = 0; i < 400; ++i) {
        const QString number =
            QStringLiteral("%1").arg(1 + (i * 7919) % 1000000, 8, 10, QLatin1Char('0'));
        const QString code =
            QStringLiteral("%1").arg((1 + (i * 7919) % 1000000) % 5000, 12, 10, QLatin1Char('0'));
        QElapsedTimer t;
        t.start();
        const auto found = ledger.findClaimByInvoice(code, number);
        each.push_back(t.nsecsElapsed() / 1e6);
        if (found.size() != 1)
            std::fprintf(stderr, "look-up found %zu rows\n", found.size());
    }
    const double lookupMs = median(each);
    figure(QStringLiteral("server_lookup_1000000"), lookupMs, "ms");
    goal(QStringLiteral("server look-up at 1M <= 2 ms"), lookupMs <= 2.0);

    Ledger::SearchCriteria three = defaultCriteria();
    three.issueFrom = three.claimFrom = QStringLiteral("0");
    Ledger::SearchCriteria two = three;
    three.claimant = QStringLiteral("王芳三"); // about 1 in 1,500 claims
    two.claimant = QStringLiteral("王芳");     // about 1 in 500
    // The best of seven: the same statement with and without the indexes is
    // compared, and the best run is the least disturbed by the rest of the machine.
    const auto searchMs = [&](const Ledger::SearchCriteria& c) {
        size_t rows = 0;
        double best = 1e9;
        for (int run = 0; run < 7; ++run) {
            rows = 0;
            best = std::min(best, timeMs(1, [&] {
                                ledger.search(c, [&rows](const Ledger::SearchRow&) { ++rows; });
                            }));
        }
        return std::make_pair(best, rows);
    };
    const auto threeBare = searchMs(three);
    const auto twoBare = searchMs(two);
    QElapsedTimer build;
    build.start();
    ledger.create(); // makes the trigram indexes again
    std::fprintf(stderr, "trigram indexes made in %.1f s\n", build.elapsed() / 1000.0);
    db.exec("vacuum analyze FpMain");
    const auto threeIndexed = searchMs(three);
    const auto twoIndexed = searchMs(two);
    for (const char* index : trigramIndexes) // the bare table once more, for a fair figure
        db.exec(QStringLiteral("drop index %1").arg(QLatin1String(index)).toUtf8().constData());
    const auto twoBareAgain = searchMs(two);
    std::printf("server search, 2 characters, without the index: %.3f ms then %.3f ms\n",
                twoBare.first, twoBareAgain.first);
    const double twoBareMs = std::min(twoBare.first, twoBareAgain.first);
    ledger.create();
    std::printf("server search rows: 3 characters %zu, 2 characters %zu\n", threeIndexed.second,
                twoIndexed.second);
    figure(QStringLiteral("server_search3_1000000_no_index"), threeBare.first, "ms");
    figure(QStringLiteral("server_search3_1000000"), threeIndexed.first, "ms");
    figure(QStringLiteral("server_search2_1000000_no_index"), twoBareMs, "ms");
    figure(QStringLiteral("server_search2_1000000"), twoIndexed.first, "ms");
    goal(QStringLiteral("server search, 3 characters, at 1M <= 100 ms"), threeIndexed.first <= 100);
    // "Never slower": the short criterion does not use the index; 15 % for noise.
    goal(QStringLiteral("server search, 2 characters, no slower than without the index"),
         twoIndexed.first <= twoBareMs * 1.15);
    goal(QStringLiteral("server search results the same with the index"),
         threeIndexed.second == threeBare.second && twoIndexed.second == twoBare.second);
}

// One part of the whole run in a child process (`option`), so that its peak
// memory and the UI thread's gaps are its own and not what the parts before
// left behind: its lines are passed on, its goals counted here.
void childPart(const char* option)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(option)});
    child.waitForFinished(-1);
    bool any = false;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("goal ")) {
            const int colon = line.lastIndexOf(':');
            goal(QString::fromUtf8(line.mid(5, colon - 5)), line.mid(colon + 1).trimmed() == "met");
            any = true;
        } else if (!line.isEmpty()) {
            std::printf("%s\n", line.constData());
        }
    }
    if (!any)
        goal(QStringLiteral("%1 ran").arg(QLatin1String(option)), false);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--table")
        return tableChild(argc, argv);

    // Drawing the sample e-invoice needs a platform; none is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the responsiveness figures build real windows
    QTemporaryDir folder;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::fprintf(stderr, "making ledgers of 10,000, 100,000 and 1,000,000 claims in %s\n",
                 folder.path().toUtf8().constData());

    // --server: only the register on a server; --responsive: only the UI gaps;
    // --tables: only the history table; --einvoice: only the e-invoice reads.
    const bool serverOnly = argc > 1 && QByteArray(argv[1]) == "--server";
    const bool responsiveOnly = argc > 1 && QByteArray(argv[1]) == "--responsive";
    if (responsiveOnly) {
        responsiveness(folder.path());
        return 0;
    }
    // One part alone, with its goals.
    const std::pair<const char*, std::function<void(const QString&)>> parts[] = {
        {"--einvoice", einvoice},       {"--archive", archiveFigures},
        {"--recheck", recheckFigures},  {"--backup", backupFigures},
        {"--vouchers", voucherFigures}, {"--reconcile", reconcileFigures},
        {"--mail", mailFigures},        {"--exports", [](const QString&) { exports(); }}};
    for (const auto& [option, part] : parts) {
        if (argc <= 1 || QByteArray(argv[1]) != option)
            continue;
        part(folder.path());
        for (const Goal& g : goals)
            std::printf("goal %s: %s\n", g.name.toUtf8().constData(), g.met ? "met" : "missed");
        return 0;
    }
    if (argc > 1 && QByteArray(argv[1]) == "--tables") { // only the history table figures
        searchAndTable(folder.path(),
                       QCoreApplication::applicationFilePath().toLocal8Bit().constData());
        return 0;
    }
    if (!serverOnly) {
        lookups(folder.path());
        save(folder.path());
        searchAndTable(folder.path(),
                       QCoreApplication::applicationFilePath().toLocal8Bit().constData());
        for (const char* option : {"--exports", "--einvoice"})
            childPart(option);
        startup(folder.path());
        for (const char* option :
             {"--backup", "--recheck", "--archive", "--vouchers", "--reconcile", "--mail"})
            childPart(option);
    }
    if (!serverOnly)
        responsiveness(folder.path());
    serverRegister();

    QStringList missed;
    for (const Goal& g : goals)
        if (!g.met)
            missed << g.name;
    std::printf("summary: %d of %d goals met%s\n", static_cast<int>(goals.size() - missed.size()),
                static_cast<int>(goals.size()),
                missed.isEmpty() ? ""
                                 : (" (missed: " + missed.join("; ") + ")").toUtf8().constData());
    return 0;
}
