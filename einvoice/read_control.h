#pragma once

#include <QString>

#include <atomic>
#include <functional>

// What a read running beside the UI thread reports and obeys.
struct ReadControl
{
    std::function<void(int page)> page; // each page from 0 before it is rendered
    const std::atomic<bool>* stop = nullptr;

    bool stopped() const { return stop && stop->load(); }

    // The failure of a read that was told to stop.
    static const QString kCancelled;
};
