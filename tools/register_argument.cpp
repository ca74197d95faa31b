#include "tools/register_argument.h"

#include "ledger/ledger_error.h"
#include "ledger/schema.h"
#include "platform/paths.h"
#include "service/connect_settings.h"

#include <QFileInfo>

namespace {

Ledger named(const QString& where)
{
    const bool onServer = where.startsWith(QLatin1String("postgresql:")) ||
                          where.startsWith(QLatin1String("postgres:"));
    if (!onServer && !QFileInfo(where).isFile())
        throw LedgerError(QStringLiteral("no register file ") + where);
    const ConnectSettings settings = ConnectSettings::load(paths::connectIni());
    return onServer ? Ledger::onServer(where, 5, settings.ledgerTimeoutSeconds) : Ledger(where);
}

} // namespace

Ledger register_argument::open(const QString& where)
{
    Ledger ledger = named(where);
    ledger.upgrade();
    return ledger;
}

Ledger register_argument::openAsIs(const QString& where)
{
    Ledger ledger = named(where);
    if (const int version = ledger.schemaVersion(); version < schema::kLatest)
        throw LedgerError(QStringLiteral("%1: the register is at schema step %2, this tool needs "
                                         "step %3; open it once with the program first")
                              .arg(where)
                              .arg(version)
                              .arg(schema::kLatest));
    return ledger;
}
