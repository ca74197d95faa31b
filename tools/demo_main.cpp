// make demo: the sample services on local ports and the program in run-demo/
// configured against them. The demo ends when the program ends.
#include "app/company_profile.h"
#include "platform/ini_file.h"
#include "tools/command_line.h"
#include "tools/demo_invoices.h"
#include "tools/demo_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CommandLine line(QStringLiteral("Starts PROGRAM in WORKING-FOLDER against sample services "
                                    "on local ports."),
                     QStringLiteral("PROGRAM WORKING-FOLDER"));
    if (const auto exit = line.parse(app, {2}))
        return *exit;
    const QString program = QDir(line.arguments()[0]).absolutePath();
    const QDir folder(line.arguments()[1]);

    // The version the host names is the working folder's own, so the gate passes.
    const QString version = QString::fromLocal8Bit(readAll(folder.filePath("config/Version.ini")))
                                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    DemoServices services(version);
    const QByteArray connect = QStringLiteral("# Written by make demo: the sample services.\n"
                                              "[connect]\nhost = 127.0.0.1\nport = %1\n"
                                              "[check]\nhost = 127.0.0.1\nport = %2\n")
                                   .arg(services.hostPort())
                                   .arg(services.checkPort())
                                   .toUtf8();
    if (!writeAll(folder.filePath("config/connect.ini"), connect)) {
        std::fprintf(stderr, "cannot write %s\n",
                     qPrintable(folder.filePath("config/connect.ini")));
        return 1;
    }

    std::printf("Demo services: service host 127.0.0.1:%u, check service 127.0.0.1:%u\n"
                "Type one of these into the scan window (发票录入 → 扫描发票), then Enter:\n",
                services.hostPort(), services.checkPort());
    for (int i = 0; i < DemoServices::kSampleCount; ++i)
        std::printf("  %s\n      %s\n", DemoServices::kSamples[i].payload,
                    DemoServices::kSamples[i].shows);
    // The demo's company is the buyer its check service names; it is not the
    // sample, so the program does not ask for the company. A demo folder of
    // an earlier copy gets the demo's number of today.
    const QString userIni = folder.filePath("config/user.ini");
    const QString demoName = QStringLiteral("杭州演示科技有限公司");
    const QString demoTaxnum = QString::fromLatin1(DemoServices::kTaxnum);
    const CompanyProfile company = CompanyProfile::load(userIni);
    if ((company.isSample() || company.corpname == demoName) && company.taxnum != demoTaxnum &&
        !CompanyProfile::save(userIni, demoName, demoTaxnum))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(userIni));
    // The demo books its claims to two departments and two categories, and
    // splits the deductible input VAT out of its vouchers.
    const auto settings = IniFile::load(userIni, IniFile::Encoding::Locale);
    if (settings && !settings->hasSection(QStringLiteral("Departments"))) {
        QFile ini(userIni);
        if (!ini.open(QIODevice::Append | QIODevice::Text) ||
            ini.write(QStringLiteral("\n[Departments]\n销售部\n行政部\n[Categories]\n"
                                     "差旅费 = 6601.02\n办公费 = 6602.01\n[Vouchers]\n"
                                     "credit_account = 2241.01\n"
                                     "input_vat_account = 2221.01.01\n"
                                     "deductible = 01,08,20,31,51,61\n")
                          .toLocal8Bit()) < 0)
            std::fprintf(stderr, "cannot write %s\n", qPrintable(userIni));
    }

    const QStringList files = demo_invoices::write(folder);
    if (!files.isEmpty())
        std::printf("Sample e-invoice files (Ctrl+O in the scan window, or 批量报销):\n  %s\n",
                    qPrintable(QDir::toNativeSeparators(files.join(QStringLiteral("\n  ")))));
    const QString list = demo_invoices::writeList(folder);
    if (!list.isEmpty())
        std::printf(
            "The tax platform's list of those invoices (发票查询 → 对账 → 导入清单):\n  %s\n",
            qPrintable(QDir::toNativeSeparators(list)));
    std::fflush(stdout);

    QProcess kovira;
    kovira.setWorkingDirectory(folder.absolutePath());
    kovira.setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(&kovira, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &app,
                     [](int code, QProcess::ExitStatus) { QCoreApplication::exit(code); });
    QObject::connect(&kovira, &QProcess::errorOccurred, &app, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            std::fprintf(stderr, "cannot start %s\n", qPrintable(program));
            QCoreApplication::exit(1);
        }
    });
    kovira.start(program, QStringList());
    return app.exec();
}
