// The bridge of the browser host, measured against baselines taken in the same run:
//  1. round trip of a trivial operation (POST /bridge/call) against a plain GET of
//     a small page file from the same server, from a C++ client (not a browser:
//     bench/latency_bench.mjs measures the same from Chromium);
//  2. 20 MiB of streamed output reaching a page (an event-stream client that
//     rebuilds the whole text as the page's bridge module does) against `cat` of
//     the same bytes into a pipe, and against `cat` whose reader keeps every byte
//     in a growing string (the runner and the page each keep the output once; on a
//     virtual machine the first touch of that memory costs several times the pipe
//     transfer). The stream is timed cold (both copies in fresh memory) and warm
//     (both copies in memory reused from the round before). Also prints the bytes
//     on the wire against the size of the output.
// The client parses each message with simdjson: nlohmann's parser alone takes
// about three times as long as `cat` for 20 MiB, which says nothing about the
// page, whose JSON.parse is as fast as simdjson.
#include <httplib.h>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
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

// Where the runner's and the page's copies of the output live. Warm rounds reuse
// the storage of the round before, as a long-lived process reuses memory it freed;
// cold rounds start in fresh memory, whose first touch both sides pay once per run
// whatever the path between them does.
struct Storage {
  bool warm = false;
  std::string producer;
  std::string page;
};

}  // namespace

int main() {
  const std::string data = payload();
  App app;
  orvik::host::OperationTable table;
  table.Add("Ping", [](App&, const json&) -> orvik::Result<json> { return json{{"result", true}}; });
  Storage storage;
  table.Add("Stream", [&data, &storage](App& a, const json&) -> orvik::Result<json> {
    // The runner's side: a text that grows by 64 KiB reads, each reported to the sink.
    std::string last;
    OutputSink sink(a, "bench:output", last);
    std::string text = storage.warm ? std::move(storage.producer) : std::string();
    text.clear();
    for (size_t off = 0; off < data.size(); off += kChunk) {
      text.append(data, off, kChunk);
      sink(text);
    }
    sink.Finish(std::move(text));
    const size_t size = last.size();
    if (storage.warm) storage.producer = std::move(last);
    return json{{"result", size}};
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
  // A browser acknowledges and batches differently from this client: a delay that
  // only a browser meets does not show here.
  std::printf("round trips from a C++ client (cpp-httplib), not a browser: bench/latency_bench.mjs measures them from Chromium\n");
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

  // The same, with a reader that keeps every byte in one growing string, as the
  // runner and the page each must.
  double keepMs = medianMs([&] {
    std::string cmd = "cat '" + tmp.string() + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string kept;
    static char buf[1 << 16];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) kept.append(buf, n);
    pclose(pipe);
  });

  size_t wireBytes = 0;
  size_t events = 0;
  auto streamRound = [&] {
    // The page's side: an event stream whose messages' headers are parsed (simdjson,
    // about as fast as the browser's JSON.parse) and whose pieces, raw after the
    // header, are appended to the text.
    std::map<std::string, std::pair<uint64_t, std::string>> texts;
    if (storage.warm) {
      texts["bench:output"].second = std::move(storage.page);
      texts["bench:output"].second.clear();
    }
    std::string pending;
    size_t scanned = 0;  // bytes of `pending` known to hold no block end
    bool complete = false;
    bool broken = false;
    wireBytes = 0;
    events = 0;
    std::atomic<bool> subscribed{false};
    std::thread reader([&] {
      simdjson::dom::parser parser;
      httplib::Client c("127.0.0.1", *port);
      c.set_read_timeout(std::chrono::seconds(60));
      c.Get("/bridge/events?token=" + options.token, [&](const char* p, size_t n) {
        wireBytes += n;
        pending.append(p, n);
        size_t start = 0;
        size_t pos;
        while ((pos = pending.find("\n\n", scanned)) != std::string::npos) {
          std::string_view block(pending.data() + start, pos - start);
          start = pos + 2;
          scanned = start;
          if (block.starts_with(": connected")) subscribed = true;
          if (!block.starts_with("data: ")) continue;
          // The header is the first data line; a raw text follows on the others.
          const size_t headerEnd = block.find('\n');
          simdjson::padded_string doc(block.substr(6, headerEnd == std::string_view::npos ? block.npos : headerEnd - 6));
          uint64_t seq = 0;
          uint64_t base = 0;
          std::string name;
          std::string_view piece;
          bool appended = false;
          bool whole = false;
          simdjson::dom::object msg = parser.parse(doc).get_object().value();
          for (auto [key, value] : msg) {
            if (key == "seq") {
              seq = value.get_uint64().value();
            } else if (key == "name") {
              name = std::string(value.get_string().value());
            } else if (key == "base") {
              base = value.get_uint64().value();
            } else if (key == "append") {
              piece = value.get_string().value();
              appended = true;
            } else if (key == "args") {
              simdjson::dom::array args = value.get_array().value();
              if (args.size() == 1 && args.at(0).is_string()) {
                piece = args.at(0).get_string().value();
                whole = true;
              }
            }
          }
          ++events;
          auto& entry = texts[name];
          if (headerEnd != std::string_view::npos) {
            // Raw: each line of the text is a "data: " line of the message.
            if (base != 0 && entry.first != base) broken = true;
            if (base == 0) entry.second.clear();
            for (size_t line = headerEnd + 1; line <= block.size();) {
              size_t end = std::min(block.find('\n', line), block.size());
              if (line != headerEnd + 1) entry.second.push_back('\n');
              entry.second.append(block.substr(line + 6, end - line - 6));
              line = end + 1;
            }
          } else if (appended) {
            if (entry.first != base) broken = true;
            entry.second.append(piece);
          } else if (whole) {
            entry.second.assign(piece);
          }
          entry.first = seq;
          if (entry.second.size() == kStreamBytes) complete = true;
        }
        pending.erase(0, start);
        scanned = pending.empty() ? 0 : pending.size() - 1;
        return !complete;
      });
    });
    while (!subscribed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    httplib::Client caller("127.0.0.1", *port);
    caller.set_read_timeout(std::chrono::seconds(60));
    caller.Post("/bridge/call", tokenHeader, R"({"op":"Stream","args":[]})", "application/json");
    reader.join();
    if (broken || texts["bench:output"].second != data) {
      std::fprintf(stderr, "the rebuilt text differs from the output\n");
    }
    if (storage.warm) storage.page = std::move(texts["bench:output"].second);
  };
  double coldMs = medianMs(streamRound);
  storage.warm = true;
  streamRound();  // the storage's first touch
  double warmMs = medianMs(streamRound);
  std::filesystem::remove(tmp);

  std::printf("20 MiB, cat into a pipe:    %8.1f ms\n", catMs);
  std::printf("20 MiB, cat, reader keeps:  %8.1f ms (as the runner and the page each keep the output)\n",
              keepMs);
  std::printf("20 MiB, streamed to a page: %8.1f ms (%zu messages; fresh memory for both copies)\n", coldMs,
              events);
  std::printf("20 MiB, streamed, warm:     %8.1f ms (both copies in reused memory)\n", warmMs);
  std::printf("ratio stream / cat:         %8.2f\n", coldMs / catMs);
  std::printf("ratio stream warm / cat:    %8.2f\n", warmMs / catMs);
  std::printf("ratio stream / cat keeping: %8.2f\n", coldMs / keepMs);
  std::printf("bytes on the wire:          %8.1f MiB for %.1f MiB of output\n", wireBytes / 1048576.0,
              kStreamBytes / 1048576.0);

  app.Shutdown();
  web->Stop();
  return 0;
}
