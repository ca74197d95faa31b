// kovira-ledger-import FILE URL: copies an SQLite ledger (DB/m.db) into the
// empty table of a PostgreSQL server, once, when a team moves its register
// there. The password comes from libpq's password file, never the command line.
#include "ledger/ledger_error.h"
#include "ledger/register_copy.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: kovira-ledger-import DB/m.db postgresql://user@host/db\n");
        return 2;
    }
    try {
        const RegisterCopy::ImportReport report = RegisterCopy(args[2], 5).importFrom(args[1]);
        if (!report.unstorable.isEmpty()) {
            for (const QString& value : report.unstorable)
                std::fprintf(stderr, "cannot be stored exactly: %s\n", qPrintable(value));
            std::fprintf(stderr, "import failed: nothing copied; mend these values in the file "
                                 "and import again\n");
            return 1;
        }
        for (const QString& skipped : report.skipped)
            std::printf("skipped, the invoice was copied from an earlier row: %s\n",
                        qPrintable(skipped));
        std::printf("copied %d rows, skipped %d\n", report.copied,
                    static_cast<int>(report.skipped.size()));
        return 0;
    } catch (const LedgerError& e) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(e.message()));
        return 1;
    }
}
