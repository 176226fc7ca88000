#include "desktop/host/gtk/window_icon.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace orvik::host::gtk {
namespace {

struct Rgba {
  int r, g, b, a;
};

Rgba pixel(GdkPixbuf* p, int x, int y) {
  const guchar* px = gdk_pixbuf_get_pixels(p) + y * gdk_pixbuf_get_rowstride(p) + x * gdk_pixbuf_get_n_channels(p);
  return {px[0], px[1], px[2], gdk_pixbuf_get_has_alpha(p) ? px[3] : 255};
}

void expectColour(GdkPixbuf* p, int x, int y, unsigned hex) {
  const Rgba c = pixel(p, x, y);
  EXPECT_EQ(c.a, 255) << "at " << x << "," << y;
  EXPECT_NEAR(c.r, static_cast<int>((hex >> 16) & 0xff), 2) << "at " << x << "," << y;
  EXPECT_NEAR(c.g, static_cast<int>((hex >> 8) & 0xff), 2) << "at " << x << "," << y;
  EXPECT_NEAR(c.b, static_cast<int>(hex & 0xff), 2) << "at " << x << "," << y;
}

TEST(DrawAppIcon, TheShapesOfTheIconInTheirColours) {
  GdkPixbuf* icon = DrawAppIcon(128);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(icon), 128);
  EXPECT_EQ(gdk_pixbuf_get_height(icon), 128);
  EXPECT_EQ(pixel(icon, 1, 1).a, 0);      // outside the rounded corner
  EXPECT_EQ(pixel(icon, 8, 8).a, 0);      // still outside: the corner is round
  expectColour(icon, 10, 64, 0x121826);   // the square
  expectColour(icon, 64, 18, 0x60a5fa);   // the outer hexagon's outline, top
  expectColour(icon, 24, 64, 0x60a5fa);   // its left side
  expectColour(icon, 64, 30, 0x121826);   // between the outline and the inner hexagon
  expectColour(icon, 64, 64, 0x3b82f6);   // the inner hexagon
  g_object_unref(icon);

  GdkPixbuf* small = DrawAppIcon(32);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(small), 32);
  expectColour(small, 16, 16, 0x3b82f6);
  g_object_unref(small);
}

// The drawing and the installed SVG are one picture: where an SVG loader is
// installed, both renderings agree pixel for pixel but for the edges' smoothing.
TEST(DrawAppIcon, MatchesTheInstalledSvg) {
  std::ifstream in(std::string(ORVIK_SOURCE_DIR) + "/desktop/data/com.orvik.servicegui.svg", std::ios::binary);
  ASSERT_TRUE(in) << "the icon's SVG is missing";
  std::stringstream svg;
  svg << in.rdbuf();
  const std::string text = svg.str();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type("image/svg+xml", nullptr);
  if (!loader) GTEST_SKIP() << "no SVG loader for gdk-pixbuf on this machine";
  gdk_pixbuf_loader_set_size(loader, 128, 128);
  const bool written =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(text.data()), text.size(), nullptr);
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  ASSERT_TRUE(written && closed);
  GdkPixbuf* fromSvg = gdk_pixbuf_loader_get_pixbuf(loader);
  ASSERT_NE(fromSvg, nullptr);
  GdkPixbuf* drawn = DrawAppIcon(128);
  ASSERT_NE(drawn, nullptr);

  int differing = 0;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const Rgba a = pixel(fromSvg, x, y);
      const Rgba b = pixel(drawn, x, y);
      // Colours count only where the pixel is opaque in both (cairo's surface is
      // premultiplied, so a half-covered edge pixel differs in its colour).
      const bool opaque = a.a == 255 && b.a == 255;
      const int d = std::abs(a.a - b.a) + (opaque ? std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) : 0);
      if (d > 24) ++differing;
    }
  }
  // Anti-aliased edges may round differently; a moved or recoloured shape changes
  // hundreds of pixels.
  EXPECT_LT(differing, 40);
  g_object_unref(drawn);
  g_object_unref(loader);
}

}  // namespace
}  // namespace orvik::host::gtk
