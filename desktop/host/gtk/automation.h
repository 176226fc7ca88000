#pragma once
// WebDriver automation of the desktop window. WebKitWebDriver starts the
// program with the arguments its session asks for (here --automation) and with
// WEBKIT_INSPECTOR_SERVER naming the address it listens on; WebKit then connects
// there and hands the session the window's one view.

#include <webkit2/webkit2.h>

namespace orvik::host::gtk {

// Without --automation the inspector server that WebKit would open on request
// of the environment stays closed: nothing outside the program may drive or
// inspect the page unless the command line asked for it.
void CloseInspectorServer();

// Lets automation sessions drive `view`, which must have been created with
// "is-controlled-by-automation" set. Call before the view is shown.
void AllowAutomation(WebKitWebContext* context, WebKitWebView* view);

}  // namespace orvik::host::gtk
