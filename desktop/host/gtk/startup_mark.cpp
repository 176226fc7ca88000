#include "desktop/host/gtk/startup_mark.h"

#include <cstdio>
#include <cstdlib>
#include <string>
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
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
                     const long long now = static_cast<long long>(g_get_monotonic_time());
                     std::fprintf(stderr, "orvik-startup: shell drawn at %lld\n", now);
                     // The page's own steps ("name=ms ..."): only the characters
                     // such a list has are printed, and not at any length.
                     std::string phases;
                     if (JSCValue* value = webkit_javascript_result_get_js_value(result); jsc_value_is_string(value)) {
                       char* text = jsc_value_to_string(value);
                       for (const char* c = text; c && *c && phases.size() < 1000; ++c) {
                         if (g_ascii_isalnum(*c) || *c == '=' || *c == '.' || *c == '-' || *c == ' ') phases += *c;
                       }
                       g_free(text);
                     }
                     if (!phases.empty()) std::fprintf(stderr, "orvik-startup: page %s\n", phases.c_str());
                     std::fflush(stderr);
                   }),
                   nullptr);
}

}  // namespace orvik::host::gtk
