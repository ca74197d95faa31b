#pragma once

#include "ledger/ledger.h"

#include <QString>

// The register a command-line tool is named: a register file, or a server
// URL (postgresql://…, its password in libpq's password file) with the
// statement limit of config/connect.ini; brought up the schema ladder.
namespace register_argument {

// Throws LedgerError when there is no such file or the register cannot be opened.
Ledger open(const QString& where);

} // namespace register_argument
