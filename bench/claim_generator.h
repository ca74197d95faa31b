#pragma once

#include "sheets/text_table.h"

#include <QString>

#include <cstdint>
#include <random>

// Deterministic, realistic claims: invoice codes and numbers as printed on
// VAT invoices, amounts with cents, Chinese names, dates in a range of years.
class ClaimGenerator
{
public:
    struct Claim
    {
        QString fpcode, fpnum, ttamount, kpdate, chkcode, claimant, claimdate, chker, remark;
    };

    ClaimGenerator(int firstYear, int lastYear, uint32_t seed = 20261216);

    Claim next();
    // The code and number of the claim with the given sequence number.
    static QString code(int64_t k);
    static QString number(int64_t k);

    // Writes `count` claims into a new ledger at `path` (with the invoice index).
    static void makeLedger(const QString& path, int64_t count, int firstYear, int lastYear);

private:
    std::mt19937 m_random;
    int m_firstYear;
    int m_lastYear;
    int64_t m_sequence = 0;
};

// The texts of generated claims as the history table would show them.
class GeneratedTable : public TextTable
{
public:
    explicit GeneratedTable(int rows);
    int rows() const override { return m_rows; }
    int columns() const override { return 8; }
    QString text(int row, int column) const override;

private:
    int m_rows;
};
