#include "desktop/host/gtk/window_icon.h"

namespace orvik::host::gtk {

namespace {
constexpr const char* kIconName = "com.orvik.servicegui";
constexpr int kIconSize = 128;
}  // namespace

void SetWindowIcon(GtkWindow* window, std::span<const PageAsset> page) {
  gtk_window_set_icon_name(window, kIconName);
  const PageAsset* svg = FindAsset(page, "/icon.svg");
  if (!svg) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type("image/svg+xml", nullptr);
  if (!loader) return;
  gdk_pixbuf_loader_set_size(loader, kIconSize, kIconSize);
  bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg->data.data()),
                                         svg->data.size(), nullptr);
  // A loader is always closed, also after a failed write.
  bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  if (written && closed) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, pixbuf);
  }
  g_object_unref(loader);
}

}  // namespace orvik::host::gtk
