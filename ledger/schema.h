#pragma once

#include <vector>

// The register's schema, in numbered steps. A register records the last step
// it has taken (a file in PRAGMA user_version, a server in the one-row table
// KoviraSchema); at start each later step runs once, in its own transaction.
// Steps only add tables, columns and indexes, so an older copy of the program
// keeps working on a register a newer one has brought up.
//
//   1  FpMain and its invoice index: the table every copy of the program knows
//   2  FpFile (the kept originals) and its index, FpRevoked (revoked claims)
//      and FpLog (the log of every claim, revocation and correction)
//   3  FpClaimInfo (a claim's number and its check state, where it has them)
//      with its indexes, and FpClaimNo (the claim numbers given out per day)
//   4  FpFile.claimid (the claim row a kept file was written with; earlier
//      files are bound to their invoice's claim) and FpLog.dbuser (the server
//      role that acted); on a server, the log written by the server's own
//      triggers and the originals kept through a function of the server
//   5  FpRecheck (every answer of a re-check of a claimed invoice) and the
//      view FpRecheckLast (each invoice's last known state); on a server, its
//      trigger logs a changed state
//   6  the log's index by invoice
//   7  FpClaimInfo.department and .category (what a claim is booked to);
//      on a server, a trigger logs their correction
//   8  on a server, FpClaimInfo, FpClaimNo and FpRecheck written only
//      through the owner's functions, each checking what it is given; a
//      revocation takes the claim's info with it (a file takes no step)
//
// Registers made before the ladder record no step; their FpMain counts as
// step 1, and step 2 makes only what they lack.
namespace schema {

constexpr int kLatest = 8;

struct Step
{
    int version;
    std::vector<const char*> statements;
};

} // namespace schema
