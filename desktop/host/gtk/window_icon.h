#pragma once
// The application's icon on its window: the picture of the installed
// com.orvik.servicegui.svg (also the page's icon), drawn with cairo. Rendering
// the SVG itself would load an SVG library into the window's process for one
// picture (about 6 MiB resident), and that loader is not always installed.

#include <gtk/gtk.h>

namespace orvik::host::gtk {

// The icon at `size` x `size` pixels; the caller owns the reference.
GdkPixbuf* DrawAppIcon(int size);

// Sets the icon of `window`, and the theme icon name for desktops that have the
// installed icon.
void SetWindowIcon(GtkWindow* window);

}  // namespace orvik::host::gtk
