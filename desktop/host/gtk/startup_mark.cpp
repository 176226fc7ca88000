#include "desktop/host/gtk/startup_mark.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace orvik::host::gtk {

bool StartupMarkWanted() {
  const char* v = std::getenv("ORVIK_STARTUP_MARK");
  return v && *v && std::string_view(v) != "0";
}

void InstallStartupMark(WebKitUserContentManager* content) {
  if (!StartupMarkWanted()) return;
  webkit_user_content_manager_register_script_message_handler(content, "shellDrawn");
  g_signal_connect(content, "script-message-received::shellDrawn",
                   G_CALLBACK(+[](WebKitUserContentManager*, gpointer, gpointer) {
                     std::fprintf(stderr, "orvik-startup: shell drawn at %lld\n",
                                  static_cast<long long>(g_get_monotonic_time()));
                     std::fflush(stderr);
                   }),
                   nullptr);
}

}  // namespace orvik::host::gtk
