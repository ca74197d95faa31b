#pragma once

#include <QStringList>

#include <functional>

// Where the scans a box held (ScanHolder) go once it is closed, however it
// was closed: to the receiver the program named, which takes a whole scan
// as if it had just been made; or, where it does not take it, typed again
// into the widget that has the focus then.
namespace held_scans {

// Takes one scan that ended with Enter; false where it is not for it now.
using Receiver = std::function<bool(const QString& scan)>;

// The one receiver; an empty function removes it.
void setReceiver(Receiver receiver);

// Hands `scans` on once the event loop runs again (the caller has moved on
// from the box). The last one, cut short when `lastEnded` is false, is only
// typed again.
void handOn(const QStringList& scans, bool lastEnded);

} // namespace held_scans
