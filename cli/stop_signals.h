#pragma once
// SIGINT, SIGTERM and SIGHUP (a closed terminal or ssh session) are stop
// requests. They are taken by a thread of their own, never by a handler:
// the database client library must not see them (its own handler would shut
// the engine down under the run), and a stop may need to cancel a statement
// that waits for a lock, which a handler cannot do.
namespace avgcost {

class ResetRun;

namespace stop_signals {

// First thing in main(), before any other thread exists, so that every
// thread inherits the blocked signals. Also ignores SIGPIPE: output that
// can no longer be written is reported by the write, not by a signal.
void Install();

// Until the database begins to open, a stop request ends the program at
// once with the stopped status: nothing has been written yet. From
// OpeningBegins on it is remembered, and the program asks Requested()
// once the opening has returned. While a run is attached a request goes to
// it. After Detach a request is only remembered.
void OpeningBegins();
void Attach(ResetRun& run);
void Detach();

// What standard error says of a stop before the run was attached.
inline constexpr char kStoppedBeforeRunLine[] = "avgcost-batch: stopped before the run began; nothing was changed.\n";

// A stop request from the program itself (its output went away).
void Request();
bool Requested();
// How many stop requests came so far, to tell a new one from an old one.
unsigned Requests();

}  // namespace stop_signals
}  // namespace avgcost
