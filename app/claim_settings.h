#pragma once

#include <QString>

// The [Claims] choices of config/user.ini beside the invoice types.
struct ClaimSettings
{
    // corrections = on: the history window may revoke and correct claims.
    bool corrections = false;
    // remember = off: the form offers no names from the last claim.
    bool remember = true;
    // confirm_saves = off: no 添加成功！ after a claim; the scan window (or the form) says it.
    bool confirmSaves = true;

    // From the INI file at `path`; the defaults where it or a key is missing.
    static ClaimSettings load(const QString& path);
};
