// orvik-service-gui: the desktop application window.
//   orvik-service-gui [--workdir DIR] [--automation]

#include <iostream>

#include "desktop/guiapp/app.h"
#include "desktop/host/bridge.h"
#include "desktop/host/cli_options.h"
#include "desktop/host/gtk/gtk_host.h"
#include "desktop/host/operation_table.h"

int main(int argc, char** argv) {
  using namespace orvik;
  auto cli = host::TakeCommonOptions(host::Program::Desktop, argc, argv);
  if (!cli) {
    std::cerr << "Error: " << cli.error().message << "\n" << host::UsageText(host::Program::Desktop);
    return 2;
  }
  if (cli->help) {
    std::cout << host::UsageText(host::Program::Desktop);
    return 0;
  }
  if (cli->version) {
    std::cout << host::VersionText(host::Program::Desktop) << std::endl;
    return 0;
  }
  guiapp::App app;
  app.SetWorkDir(cli->workdir);
  if (auto err = host::gtk::RunWindow(app, host::Operations(), host::EmbeddedPage(), argc, argv,
                                      {.automation = cli->automation})) {
    std::cerr << "Error: " << err->message << std::endl;
    return 1;
  }
  return 0;
}
