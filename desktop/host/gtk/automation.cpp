#include "desktop/host/gtk/automation.h"

#include <cstdlib>

namespace orvik::host::gtk {

void CloseInspectorServer() {
#ifndef ORVIK_DEVTOOLS
  unsetenv("WEBKIT_INSPECTOR_SERVER");
  unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
#endif
}

void AllowAutomation(WebKitWebContext* context, WebKitWebView* view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(
      context, "automation-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, "orvik-service-gui");
        webkit_application_info_set_version(info, ORVIK_VERSION_MAJOR, ORVIK_VERSION_MINOR, ORVIK_VERSION_PATCH);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        // The application has one view; a session asking for another gets the same.
        g_signal_connect(session, "create-web-view",
                         G_CALLBACK(+[](WebKitAutomationSession*, gpointer view) -> WebKitWebView* {
                           return WEBKIT_WEB_VIEW(view);
                         }),
                         view);
      }),
      view);
}

}  // namespace orvik::host::gtk
