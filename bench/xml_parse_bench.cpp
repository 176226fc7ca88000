// Cost of reading an RC file into the node tree when its elements nest deeply,
// as a ratio against a flat file of the same size read in the same run. Each
// element resolves its namespace prefix; a lookup that walked every open element
// would make the deep file quadratic (minutes for 750 KB), a linear one keeps the
// two shapes close. Both files also go through the editor's open pipeline.
//
//   xml_parse_bench [--kb N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "internal/infra/xmlparser/xmlparser.h"

namespace {

double seconds(const std::function<void()>& fn, int repeat = 3) {
  double best = 1e100;
  for (int i = 0; i < repeat; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  return best;
}

constexpr const char* kOpen = "<c:n v=\"1\">";
constexpr const char* kClose = "</c:n>";

// One element inside the other down to the end, every one with a prefix.
std::string nested(size_t bytes) {
  const size_t per = std::strlen(kOpen) + std::strlen(kClose);
  const size_t depth = bytes / per;
  std::string doc = "<OrvikServiceConfig xmlns:c=\"urn:c\">";
  doc.reserve(bytes + 128);
  for (size_t i = 0; i < depth; ++i) doc += kOpen;
  for (size_t i = 0; i < depth; ++i) doc += kClose;
  return doc + "</OrvikServiceConfig>";
}

// The same elements side by side.
std::string flat(size_t bytes) {
  const size_t per = std::strlen(kOpen) + std::strlen(kClose);
  std::string doc = "<OrvikServiceConfig xmlns:c=\"urn:c\">";
  doc.reserve(bytes + 128);
  for (size_t i = 0; i < bytes / per; ++i) {
    doc += kOpen;
    doc += kClose;
  }
  return doc + "</OrvikServiceConfig>";
}

constexpr const char* kTemplate = "<OrvikServiceConfig><General><Port>1</Port></General></OrvikServiceConfig>";

}  // namespace

int main(int argc, char** argv) {
  size_t kb = 750;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--kb") == 0) kb = std::strtoul(argv[i + 1], nullptr, 10);
  }
  for (size_t size : {kb / 4, kb}) {
    const std::string deep = nested(size << 10);
    const std::string wide = flat(size << 10);
    volatile size_t guard = 0;
    const double flatParse = seconds([&] { guard = guard + orvik::xmlparser::ParseXML(wide).root->children.size(); });
    const double deepParse = seconds([&] { guard = guard + orvik::xmlparser::ParseXML(deep).root->children.size(); });
    const double flatOpen =
        seconds([&] { guard = guard + (orvik::xmlparser::XmlPar(wide, kTemplate).saveRoot != nullptr); });
    const double deepOpen =
        seconds([&] { guard = guard + (orvik::xmlparser::XmlPar(deep, kTemplate).saveRoot != nullptr); });
    std::printf(
        "%6zu KB: parse flat %.1f ms, nested %.1f ms (ratio %.2f); open flat %.1f ms, nested %.1f ms (ratio %.2f)\n",
        size, flatParse * 1e3, deepParse * 1e3, deepParse / flatParse, flatOpen * 1e3, deepOpen * 1e3,
        deepOpen / flatOpen);
  }
  return 0;
}
