#pragma once

#include <QString>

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
//   9  on a server, one function writes every log row, called by every
//      trigger that logs (a file takes no step)
//  10  FpRevoked.claimno, .unchecked, .department and .category (a revoked
//      claim keeps its booking) and FpClaimInfo.checkedamount (the amount
//      the check service named where the clerk claimed still); on a server,
//      the function that keeps it and logs the doubt answered
//  11  FpClaimInfo.beforetax, .tax and .withtax (what a claim paid, where
//      known), kept by FpRevoked too; on a server, the function that keeps
//      them, checking them
//  12  on a server, the function that supplies an earlier claim's missing
//      amounts, logged (a file takes no step)
//  13  FpClaimInfo.link and FpRevoked.link (a blockchain invoice's
//      verification link); on a server, the function that keeps it
//  14  FpListImport (each import of the tax platform's list of the invoices
//      issued to the company) and FpListed (what the newest list says of
//      each invoice); on a server, the function that imports them
//  15  FpMailTaken (the mails taken from a mailbox's folder, by UIDVALIDITY
//      and UID); on a server, the function that keeps them
//
// Each step is one SQL file per store, resources/schema/sqlite-N.sql and
// postgres-N.sql, built into the program (cmake/embed_schema.cmake).
// Statements end with ";" at a line's end, outside $body$ quoting; a line
// "-- unless: QUERY" makes the statements after it, up to the next such
// line, run only where QUERY answers false (a server's object that is
// there already: a clerk's role may not make it and need not). On a
// server, @schema names the register's schema and @states the re-check's
// states.
// Registers made before the ladder record no step; their FpMain counts as
// step 1, and step 2 makes only what they lack.
namespace schema {

constexpr int kLatest = 15;

enum class Dialect
{
    Sqlite,
    Postgres,
};

// Statements of a step that run together, and what makes them unneeded:
// the query is asked once, before the first of them.
struct Block
{
    QString unless; // answers true where the block's objects are there; empty: always run
    std::vector<QString> statements;
};

// A step's blocks in `dialect`, in order; step 1 to kLatest.
std::vector<Block> step(int version, Dialect dialect);

// A step file's blocks, as the rules above cut them.
std::vector<Block> blocks(const QString& text);

// The files the build embeds: their names ("sqlite-1.sql") and texts.
struct File
{
    const char* name;
    const char* text;
};
const std::vector<File>& files();

} // namespace schema
