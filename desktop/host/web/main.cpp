// orvik-service-gui-web: the application served to a browser on 127.0.0.1.
//   orvik-service-gui-web [--workdir DIR] [--port N] [--token T]
// Prints the page's URL as its only line on standard output and serves until
// interrupted.

#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "desktop/guiapp/app.h"
#include "desktop/host/bridge.h"
#include "desktop/host/cli_options.h"
#include "desktop/host/operation_table.h"
#include "desktop/host/web/quit_signals.h"
#include "desktop/host/web/web_host.h"

namespace {

int usage(const std::string& problem) {
  std::cerr << "Error: " << problem << "\n"
            << orvik::host::UsageText(orvik::host::Program::Web);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvik;
  auto cli = host::TakeCommonOptions(host::Program::Web, argc, argv);
  if (!cli) return usage(cli.error().message);
  if (cli->help) {
    std::cout << host::UsageText(host::Program::Web);
    return 0;
  }
  if (cli->version) {
    std::cout << host::VersionText(host::Program::Web) << std::endl;
    return 0;
  }
  host::WebHostOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--port") {
      const char* v = value();
      char* end = nullptr;
      long port = v ? std::strtol(v, &end, 10) : -1;
      if (!v || *end != '\0' || port < 0 || port > 65535) return usage("--port needs a number from 0 to 65535");
      options.port = static_cast<int>(port);
    } else if (arg == "--token") {
      const char* v = value();
      if (!v || !host::IsValidToken(v)) {
        return usage(std::string("--token needs ") + host::kTokenRule);
      }
      options.token = v;
    } else {
      return usage("unknown argument " + arg);
    }
  }
  if (options.token.empty()) options.token = host::RandomToken();
  options.page = host::EmbeddedPage();

  // Signals are taken with sigwait below; block them before any thread starts so
  // every thread inherits the mask. A page that goes away must not kill us.
  const sigset_t quitSignals = host::QuitSignals();
  pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  guiapp::App app;
  app.SetWorkDir(cli->workdir);
  auto web = std::make_shared<host::WebHost>(app, host::Operations(), options);
  auto port = web->Bind();
  if (!port.ok()) {
    std::cerr << "Error: " << port.error().message << std::endl;
    return 1;
  }
  app.Startup(web);  // enters the working directory before the page can call anything
  web->Serve();
  std::cout << web->Url() << std::endl;
  app.DomReady();  // a fatal start-up condition goes to standard error; we keep serving

  if (host::AwaitQuit(app, quitSignals, std::cerr)) {
    std::cerr << "Ending while a run is in progress: the tool is left without the application." << std::endl;
    std::_Exit(130);  // the run's worker cannot be waited for
  }
  host::EndOnNextSignal(quitSignals);  // shutdown waits for calls in progress
  app.Shutdown();
  web->Stop();
  return 0;
}
