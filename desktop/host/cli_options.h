#pragma once
// The command-line options both executables share (--help, --version,
// --workdir DIR) and the desktop window's --automation switch. Each entry point
// takes these out first and parses what is left (GTK's own options, the browser
// host's --port and --token) as before.

#include <string>

#include "internal/infra/base/result.h"

namespace orvik::host {

enum class Program { Desktop, Web };

struct CommonOptions {
  bool help = false;
  bool version = false;
  // The chosen working directory, absolute with links resolved; empty when the
  // search for the tool decides.
  std::string workdir;
  // Lets a WebDriver (WebKitWebDriver) drive the desktop window. Never implied.
  bool automation = false;
};

// Removes the shared options from argv (argv[0] stays, the rest keep their
// order, argc shrinks) and answers them. Fails on an option without its value,
// a --workdir that is not a directory, or --automation for the browser host.
Result<CommonOptions> TakeCommonOptions(Program program, int& argc, char** argv);

// "orvik-service-gui v2.1.0"
std::string VersionText(Program program);
// The usage text --help prints, ending with a line end.
std::string UsageText(Program program);

}  // namespace orvik::host
