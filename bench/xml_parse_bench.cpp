// Cost of reading an RC file into the node tree when its elements nest deeply,
// as a ratio against a flat file of the same size read in the same run. Each
// element resolves its namespace prefix; a lookup that walked every open element
// would make the deep file quadratic (minutes for 750 KB), a linear one keeps the
// two shapes close. Both files also go through the editor's open pipeline.
//
// Then a large RC file of the usual shape (the template's settings and comments
// repeated to the size asked for): parsing it and opening it in the editor's
// pipeline against the template, each as a ratio against reading the same bytes
// from a file in the same run.
//
//   xml_parse_bench [--kb N] [--rc-kb N]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "internal/infra/xmlparser/xmlparser.h"
#include "internal/service/rceditor/rc_template.h"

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

// The template's root content repeated up to `bytes`: the sections, settings and
// comments of a real RC file, many times over.
std::string largeRcFile(size_t bytes) {
  const std::string_view t = orvik::rceditor::kRcTemplate;
  const size_t rootOpen = t.find("<OrvikServiceConfig");
  const size_t bodyFrom = t.find('>', rootOpen) + 1;
  const size_t bodyTo = t.rfind("</OrvikServiceConfig>");
  const std::string_view body = t.substr(bodyFrom, bodyTo - bodyFrom);
  std::string doc(t.substr(0, bodyFrom));
  while (doc.size() + body.size() < bytes) doc += body;
  return doc + "</OrvikServiceConfig>\n";
}

// The baseline: one sized read of the whole file (from the page cache after the
// first repetition), the cheapest way to have the bytes in memory.
std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string s(std::filesystem::file_size(p), '\0');
  in.read(s.data(), static_cast<std::streamsize>(s.size()));
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  size_t kb = 750, rcKb = 4096;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--kb") == 0) kb = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--rc-kb") == 0) rcKb = std::strtoul(argv[i + 1], nullptr, 10);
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

  const std::string rc = largeRcFile(rcKb << 10);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("orvik-rc-bench-" + std::to_string(getpid()) + ".xml");
  std::ofstream(file, std::ios::binary) << rc;
  volatile size_t guard = 0;
  size_t nodes = 0;
  const double read = seconds([&] { guard = guard + readAll(file).size(); });
  const double parse = seconds([&] {
    auto tree = orvik::xmlparser::ParseXML(readAll(file));
    nodes = tree.root ? tree.root->children.size() : 0;
  });
  const double open = seconds([&] {
    auto loaded = orvik::xmlparser::XmlPar(readAll(file), orvik::rceditor::kRcTemplate);
    guard = guard + (loaded.saveRoot != nullptr);
  });
  std::filesystem::remove(file);
  const double mb = static_cast<double>(rc.size()) / (1024.0 * 1024.0);
  std::printf("large RC file %.1f MB (%zu top-level nodes): read %.1f ms; read+parse %.1f ms (ratio %.2f); "
              "read+open against the template %.1f ms (ratio %.2f)\n",
              mb, nodes, read * 1e3, parse * 1e3, parse / read, open * 1e3, open / read);
  return 0;
}
