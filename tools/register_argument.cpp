#include "tools/register_argument.h"

#include "ledger/ledger_error.h"
#include "platform/paths.h"
#include "service/connect_settings.h"

#include <QFileInfo>

Ledger register_argument::open(const QString& where)
{
    const bool onServer = where.startsWith(QLatin1String("postgresql:")) ||
                          where.startsWith(QLatin1String("postgres:"));
    if (!onServer && !QFileInfo(where).isFile())
        throw LedgerError(QStringLiteral("no register file ") + where);
    const ConnectSettings settings = ConnectSettings::load(paths::connectIni());
    Ledger ledger =
        onServer ? Ledger::onServer(where, 5, settings.ledgerTimeoutSeconds) : Ledger(where);
    ledger.upgrade();
    return ledger;
}
