#pragma once

#include "ledger/ledger.h"

#include <QString>

// The register a command-line tool is named: a register file, or a server
// URL (postgresql://…, its password in libpq's password file) with the
// statement limit of config/connect.ini.
namespace register_argument {

// Throws LedgerError when there is no such file or the register cannot be opened.
Ledger open(const QString& where);

// The same register as it is, never brought up the ladder: a tool that only
// reads it, or writes no more than its answers, leaves its schema to the
// program. One older than this program's schema is refused with its step named.
Ledger openAsIs(const QString& where);

} // namespace register_argument
