#pragma once

#include <QString>

// What a file dialog shows: its caption, where it starts and its filter.
struct FileDialogRequest
{
    QString caption;
    QString initialPath;
    QString filter;
};
