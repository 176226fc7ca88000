#pragma once
// The desktop window: one GTK window holding a WebKitGTK web view that shows the
// embedded page. This header keeps GTK out of everything that includes it.

#include <span>

#include "desktop/guiapp/app.h"
#include "desktop/host/bridge.h"
#include "desktop/host/operation_table.h"
#include "internal/infra/base/result.h"

namespace orvik::host::gtk {

struct WindowOptions {
  bool automation = false;  // a WebDriver may drive the window (--automation)
};

// Opens the window, runs its event loop until the application quits, then runs
// the shutdown hook. Fails when the window cannot run at all (no display).
MaybeError RunWindow(guiapp::App& app, const OperationTable& table, std::span<const PageAsset> page,
                     int& argc, char**& argv, WindowOptions options = {});

}  // namespace orvik::host::gtk
