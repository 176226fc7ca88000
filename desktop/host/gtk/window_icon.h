#pragma once
// The application's icon on its window, taken from the page's own icon.svg so
// that the window, the browser tab and the installed desktop entry show one
// picture.

#include <gtk/gtk.h>

#include <span>

#include "desktop/host/bridge.h"

namespace orvik::host::gtk {

// Sets the icon of `window`; without an SVG loader the installed theme icon of
// that name serves instead.
void SetWindowIcon(GtkWindow* window, std::span<const PageAsset> page);

}  // namespace orvik::host::gtk
