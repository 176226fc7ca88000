// The start-up benchmark's baseline: the least a WebKitGTK window that shows a
// page can do. One 1024x768 window with one web view that loads a small static
// page from memory; the page sends the same "shellDrawn" signal as the
// application's (after its first frame), and the same handler prints the mark.
// Run with ORVIK_STARTUP_MARK=1 under a display; SIGTERM or closing ends it.
// With --no-compositing it draws without accelerated compositing, as the
// application's window does; by default it keeps WebKitGTK's own choice.

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "desktop/host/gtk/startup_mark.h"

namespace {

constexpr const char* kPage = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Bare</title>
<style>body { margin: 0; font: 14px sans-serif; background: #121826; color: #e8ecf4; }
header { padding: 16px; background: #1c2538; } main { padding: 16px; }</style></head>
<body><header>Bare window</header><main><p>A static page from memory.</p></main>
<script>
requestAnimationFrame(() => setTimeout(() => {
  const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.shellDrawn;
  if (h) h.postMessage('frame=' + performance.now().toFixed(1));
}, 0));
</script></body></html>)";

}  // namespace

int main(int argc, char** argv) {
  const bool noCompositing = argc > 1 && std::string_view(argv[1]) == "--no-compositing";
  if (!gtk_init_check(&argc, &argv)) {
    g_printerr("Error: cannot open a display\n");
    return 1;
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  orvik::host::gtk::InstallStartupMark(content);
  WebKitSettings* settings = webkit_settings_new();
  if (noCompositing) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  WebKitWebView* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare WebKitGTK window");
  gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_unix_signal_add(SIGTERM, +[](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_html(view, kPage, "about:blank");
  gtk_main();
  return 0;
}
