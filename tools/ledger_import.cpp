// kovira-ledger-import FILE URL: copies an SQLite ledger (DB/m.db) into the
// empty table of a PostgreSQL server, once, when a team moves its register
// there. The password comes from libpq's password file, never the command line.
// Exit status: 0 the rows were copied, 2 nothing was (the arguments, the
// file, the server, or values the server cannot store exactly).
#include "ledger/ledger_error.h"
#include "ledger/register_copy.h"
#include "tools/command_line.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CommandLine line(QStringLiteral("Copies a register file into the empty table of a PostgreSQL "
                                    "server; the password from libpq's password file."),
                     QStringLiteral("DB/m.db postgresql://user@host/db"));
    if (const auto exit = line.parse(app, {2}))
        return *exit;
    const QStringList& args = line.arguments();
    try {
        const RegisterCopy::ImportReport report = RegisterCopy(args[1], 5).importFrom(args[0]);
        if (!report.unstorable.isEmpty()) {
            for (const QString& value : report.unstorable)
                std::fprintf(stderr, "cannot be stored exactly: %s\n", qPrintable(value));
            return CommandLine::failed(QStringLiteral("import failed: nothing copied; mend these "
                                                      "values in the file and import again"));
        }
        for (const QString& skipped : report.skipped)
            std::printf("skipped, the invoice was copied from an earlier row: %s\n",
                        qPrintable(skipped));
        std::printf("copied %d rows, skipped %d\n", report.copied,
                    static_cast<int>(report.skipped.size()));
        return CommandLine::kDone;
    } catch (const LedgerError& e) {
        return CommandLine::failed(QStringLiteral("import failed: ") + e.message());
    }
}
