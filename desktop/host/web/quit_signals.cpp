#include "desktop/host/web/quit_signals.h"

#include <time.h>

#include <cstdlib>
#include <thread>

namespace orvik::host {

sigset_t QuitSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, sig);
  return signals;
}

bool AwaitQuit(guiapp::App& app, const sigset_t& signals, std::ostream& err) {
  int sig = 0;
  while (sigwait(&signals, &sig) != 0) {
  }
  if (!app.HasActiveRun()) return false;
  err << "A run is still in progress: the host ends when it has finished. "
         "Interrupt again to end now and leave the tool without the application."
      << std::endl;
  // Polled rather than woken: a signal cannot be waited for together with the
  // registry, and a quarter of a second does not matter at the end of a run.
  for (;;) {
    if (!app.HasActiveRun()) return false;
    timespec pause{0, 250'000'000};
    if (sigtimedwait(&signals, nullptr, &pause) > 0) return true;
  }
}

void EndOnNextSignal(const sigset_t& signals) {
  std::thread([signals] {
    int sig = 0;
    while (sigwait(&signals, &sig) != 0) {
    }
    std::_Exit(130);
  }).detach();
}

}  // namespace orvik::host
