#pragma once

#include <QString>

#include <optional>

// An amount criterion as a clerk types it: "45.5" (that amount), "100-200"
// (from, to), "100-" (at least), "-200" (at most); "~", "～" and "至" may
// stand for the dash, and blanks are ignored. Empty: no bound at all.
struct AmountRange
{
    std::optional<double> from, to;

    // nullopt where the text is none of these.
    static std::optional<AmountRange> parse(const QString& text);
};
