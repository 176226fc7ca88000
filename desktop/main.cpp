// orvik-service-gui: the desktop application window.

#include <iostream>

#include "desktop/guiapp/app.h"
#include "desktop/host/bridge.h"
#include "desktop/host/gtk/gtk_host.h"
#include "desktop/host/operation_table.h"

int main(int argc, char** argv) {
  orvik::guiapp::App app;
  if (auto err = orvik::host::gtk::RunWindow(app, orvik::host::Operations(), orvik::host::EmbeddedPage(), argc,
                                             argv)) {
    std::cerr << "Error: " << err->message << std::endl;
    return 1;
  }
  return 0;
}
