#pragma once

#include <QString>

// The [Claims] choices of config/user.ini beside the invoice types.
struct ClaimSettings
{
    // corrections = on: the history window may revoke and correct claims.
    bool corrections = false;

    // From the INI file at `path`; the defaults where it or a key is missing.
    static ClaimSettings load(const QString& path);
    // "on", "true", "yes" or "1", in any case, switch a choice on.
    static bool isOn(const QString& value);
};
