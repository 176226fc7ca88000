#include "desktop/host/gtk/window_icon.h"

#include <cmath>

namespace orvik::host::gtk {

namespace {

constexpr const char* kIconName = "com.orvik.servicegui";
constexpr int kIconSize = 128;

void rgb(cairo_t* cr, unsigned hex) {
  cairo_set_source_rgb(cr, ((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0);
}

// A hexagon standing on a point: top and bottom on the middle line, the sides
// from `upper` to `lower`.
void hexagon(cairo_t* cr, double middle, double top, double bottom, double left, double right, double upper,
             double lower) {
  cairo_move_to(cr, middle, top);
  cairo_line_to(cr, right, upper);
  cairo_line_to(cr, right, lower);
  cairo_line_to(cr, middle, bottom);
  cairo_line_to(cr, left, lower);
  cairo_line_to(cr, left, upper);
  cairo_close_path(cr);
}

}  // namespace

GdkPixbuf* DrawAppIcon(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  // The SVG's 128-unit view box.
  cairo_scale(cr, size / 128.0, size / 128.0);

  // The rounded square: x 4, y 4, 120 wide, corner radius 26.
  const double r = 26;
  cairo_new_sub_path(cr);
  cairo_arc(cr, 124 - r, 4 + r, r, -M_PI / 2, 0);
  cairo_arc(cr, 124 - r, 124 - r, r, 0, M_PI / 2);
  cairo_arc(cr, 4 + r, 124 - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, 4 + r, 4 + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  rgb(cr, 0x121826);
  cairo_fill(cr);

  // The outer hexagon's outline and the filled inner one.
  hexagon(cr, 64, 18, 110, 24.2, 103.8, 41, 87);
  rgb(cr, 0x60a5fa);
  cairo_set_line_width(cr, 8);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  hexagon(cr, 64, 46, 82, 48.4, 79.6, 55, 73);
  rgb(cr, 0x3b82f6);
  cairo_fill(cr);

  cairo_destroy(cr);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return pixbuf;
}

void SetWindowIcon(GtkWindow* window) {
  gtk_window_set_icon_name(window, kIconName);
  if (GdkPixbuf* pixbuf = DrawAppIcon(kIconSize)) {
    gtk_window_set_icon(window, pixbuf);
    g_object_unref(pixbuf);
  }
}

}  // namespace orvik::host::gtk
