#pragma once
// How the browser host ends on SIGINT, SIGTERM or SIGHUP (a closed terminal or
// SSH session: the page in the browser may still be waiting for a run's answer).
// The signals must be blocked in every thread (block them before any thread
// starts) so that they are taken here.
//
// The first signal ends the host, unless a tracked run (an update, erase,
// decommission or bundle sync) is in progress: then the host says so on standard
// error and keeps serving until the run has ended, so that the tool is never cut
// off halfway. A second signal ends the host at once, also while shutdown waits
// for an operation that hangs.

#include <signal.h>

#include <ostream>

#include "desktop/guiapp/app.h"

namespace orvik::host {

// The signals that end the host: SIGINT, SIGTERM and SIGHUP.
sigset_t QuitSignals();

// Blocks until the host should end. Returns true when a second signal cut the
// wait for a tracked run short.
bool AwaitQuit(guiapp::App& app, const sigset_t& signals, std::ostream& err);

// From now on a further signal ends the process at once (exit status 130).
void EndOnNextSignal(const sigset_t& signals);

}  // namespace orvik::host
