// The bridge of the browser host, measured against baselines taken in the same run:
//  1. round trip of a trivial operation (POST /bridge/call) against a plain GET of
//     a small page file from the same server;
//  2. 20 MiB of streamed output reaching a page (an event-stream client that
//     rebuilds the whole text as the page's bridge module does) against `cat` of
//     the same bytes into a pipe. Also prints the bytes on the wire against the
//     bytes whole-text events would have carried.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "desktop/guiapp/app.h"
#include "desktop/host/bridge.h"
#include "desktop/host/web/web_host.h"

namespace {

using Clock = std::chrono::steady_clock;
using orvik::guiapp::App;
using orvik::guiapp::OutputSink;
using orvik::host::json;

constexpr size_t kStreamBytes = 20u << 20;
constexpr size_t kChunk = 64u << 10;
constexpr int kRoundTrips = 2000;
constexpr int kRounds = 5;

double medianMs(const std::function<void()>& fn) {
  std::vector<double> ms;
  for (int i = 0; i < kRounds; ++i) {
    auto t0 = Clock::now();
    fn();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

std::string payload() {
  std::string line = "Flashing BIOS block 0000 of 4096 ........................ ok\n";
  std::string out;
  out.reserve(kStreamBytes);
  while (out.size() + line.size() <= kStreamBytes) out += line;
  out.resize(kStreamBytes, '.');
  return out;
}

// Sum of what whole-text events would carry for the same sink calls.
size_t wholeTextBytes(size_t events) { return events * (kStreamBytes / 2); }

}  // namespace

int main() {
  const std::string data = payload();
  App app;
  orvik::host::OperationTable table;
  table.Add("Ping", [](App&, const json&) -> orvik::Result<json> { return json{{"result", true}}; });
  table.Add("Stream", [&data](App& a, const json&) -> orvik::Result<json> {
    std::string last;
    OutputSink sink(a, "bench:output", last);
    std::string text;
    for (size_t off = 0; off < data.size(); off += kChunk) {
      text.append(data, off, kChunk);
      sink(text);
    }
    sink.Finish(text);
    return json{{"result", text.size()}};
  });

  const orvik::host::PageAsset page[] = {{"index.html", "text/html", "ok"}};
  orvik::host::WebHostOptions options;
  options.token = orvik::host::RandomToken();
  options.page = page;
  auto web = std::make_shared<orvik::host::WebHost>(app, table, options);
  auto port = web->Bind();
  if (!port.ok()) {
    std::fprintf(stderr, "Error: %s\n", port.error().message.c_str());
    return 1;
  }
  app.Startup(web);
  web->Serve();

  // ---- 1: round trips ----
  httplib::Client client("127.0.0.1", *port);
  const httplib::Headers tokenHeader{{"X-Bridge-Token", options.token}};
  double plainMs = medianMs([&] {
    for (int i = 0; i < kRoundTrips; ++i) client.Get("/");
  });
  double bridgeMs = medianMs([&] {
    for (int i = 0; i < kRoundTrips; ++i) {
      client.Post("/bridge/call", tokenHeader, R"({"op":"Ping","args":[]})", "application/json");
    }
  });
  std::printf("round trip, plain GET:      %8.1f us\n", plainMs * 1000 / kRoundTrips);
  std::printf("round trip, bridge call:    %8.1f us\n", bridgeMs * 1000 / kRoundTrips);
  std::printf("ratio bridge / plain:       %8.2f\n", bridgeMs / plainMs);

  // ---- 2: 20 MiB streamed to a page ----
  auto tmp = std::filesystem::temp_directory_path() / "orvik-bridge-bench.txt";
  std::ofstream(tmp, std::ios::binary) << data;
  double catMs = medianMs([&] {
    std::string cmd = "cat '" + tmp.string() + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    static char buf[1 << 16];
    while (fread(buf, 1, sizeof buf, pipe) > 0) {
    }
    pclose(pipe);
  });

  size_t wireBytes = 0;
  size_t events = 0;
  double streamMs = medianMs([&] {
    // The page's side: an event stream whose pieces are appended to the text.
    std::map<std::string, std::pair<uint64_t, std::string>> texts;
    std::string pending;
    size_t scanned = 0;  // bytes of `pending` known to hold no block end
    bool complete = false;
    wireBytes = 0;
    events = 0;
    std::atomic<bool> subscribed{false};
    std::thread reader([&] {
      httplib::Client c("127.0.0.1", *port);
      c.set_read_timeout(std::chrono::seconds(60));
      c.Get("/bridge/events?token=" + options.token, [&](const char* p, size_t n) {
        wireBytes += n;
        pending.append(p, n);
        size_t pos;
        while ((pos = pending.find("\n\n", scanned)) != std::string::npos) {
          std::string block = pending.substr(0, pos);
          pending.erase(0, pos + 2);
          scanned = 0;
          if (block.rfind(": connected", 0) == 0) subscribed = true;
          if (block.rfind("data: ", 0) != 0) continue;
          json m = json::parse(block.substr(6));
          ++events;
          auto& entry = texts[m["name"].get<std::string>()];
          if (m.contains("append")) {
            entry.second += m["append"].get<std::string>();
          } else {
            entry.second = m["args"][0].get<std::string>();
          }
          entry.first = m["seq"].get<uint64_t>();
          if (entry.second.size() == kStreamBytes) complete = true;
        }
        scanned = pending.empty() ? 0 : pending.size() - 1;
        return !complete;
      });
    });
    while (!subscribed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    httplib::Client caller("127.0.0.1", *port);
    caller.set_read_timeout(std::chrono::seconds(60));
    caller.Post("/bridge/call", tokenHeader, R"({"op":"Stream","args":[]})", "application/json");
    reader.join();
    if (texts["bench:output"].second != data) std::fprintf(stderr, "the rebuilt text differs from the output\n");
  });
  std::filesystem::remove(tmp);

  std::printf("20 MiB, cat into a pipe:    %8.1f ms\n", catMs);
  std::printf("20 MiB, streamed to a page: %8.1f ms (%zu events)\n", streamMs, events);
  std::printf("ratio stream / cat:         %8.2f\n", streamMs / catMs);
  std::printf("bytes on the wire:          %8.1f MiB (whole-text events: about %.1f MiB)\n",
              wireBytes / 1048576.0, wholeTextBytes(events) / 1048576.0);

  app.Shutdown();
  web->Stop();
  return 0;
}
