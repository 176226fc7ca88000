// Searching the run history by a disk's serial number at fleet scale: 100,000 runs
// of 10 systems with 4 disks each (4,000,000 disk rows) in the history database.
// A fleet of 200,000 systems, so a disk turns up in about five runs (listed,
// erased, listed again...).
//
// Measured per search, over many serial numbers (median and worst):
//   - the facade's ListRunHistory by serial number (the page's list of 200), with
//     the answer encoded as JSON as the bridge sends it;
//   - the same search in the store (records decoded, newest first, counted);
//   - the baseline: a plain query of the same database through its serial index
//     that returns the matching records' JSON text, no order, no count, no decoding.
// The ratio of the first two against the baseline is printed beside them; the
// search must answer within 50 ms.
//
//   history_search_bench [--runs N] [--searches N]

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/history/run_history.h"
#include "desktop/guiapp/history/run_history_store.h"
#include "internal/infra/base/json_util.h"

namespace {

using namespace orvik::guiapp;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

constexpr int kSystemsPerRun = 10;
constexpr int kDisksPerSystem = 4;

std::string serialOf(int system, int disk) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "S%08d", system * kDisksPerSystem + disk);
  return buf;
}

std::string addressOf(int system) {
  return "10." + std::to_string(system / 65536) + "." + std::to_string(system / 256 % 256) + "." +
         std::to_string(system % 256);
}

RunRecord makeRun(int i, int fleet, std::mt19937& rng) {
  static const char* ops[] = {"secure-erase", "disk-list", "remote-update", "decommission", "secure-erase"};
  RunRecord r;
  r.id = std::to_string(1700000000000LL + i * 60000LL) + "-" + std::to_string(i);
  r.operation = ops[i % 5];
  r.result = i % 7 == 0 ? "failed" : "ok";
  r.severity = r.result == "ok" ? "success" : "error";
  const std::time_t start = 1700000000 + static_cast<std::time_t>(i) * 60;
  r.startedAt = FormatUtc(RunClock::from_time_t(start));
  r.endedAt = FormatUtc(RunClock::from_time_t(start + 45));
  r.command = "-c SecureErase --no_banner -l systems.txt --erase_file disks.json";
  std::uniform_int_distribution<int> pick(0, fleet - 1);
  for (int s = 0; s < kSystemsPerRun; ++s) {
    const int system = pick(rng);
    r.targets.push_back({addressOf(system), "success", "Erased 4 of 4 disks"});
    for (int d = 0; d < kDisksPerSystem; ++d) {
      r.disks.push_back({addressOf(system), "/dev/nvme" + std::to_string(d) + "n1", serialOf(system, d), "Success"});
    }
  }
  return r;
}

struct Stats {
  double median = 0, worst = 0;
};

template <typename Fn>
Stats measure(const std::vector<std::string>& serials, Fn fn) {
  std::vector<double> ms;
  for (const auto& s : serials) {
    auto t0 = Clock::now();
    fn(s);
    ms.push_back(msSince(t0));
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 100000, searches = 300;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--searches")) searches = std::atoi(argv[i + 1]);
  }
  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "orvik-history-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return 1;
  const std::string dir = tmpl;
  const int fleet = runs * kSystemsPerRun / 5;

  auto store = std::make_shared<RunHistoryStore>(dir);
  std::mt19937 rng(42);
  auto t0 = Clock::now();
  for (int from = 0; from < runs; from += 1000) {
    std::vector<RunRecord> batch;
    for (int i = from; i < std::min(runs, from + 1000); ++i) batch.push_back(makeRun(i, fleet, rng));
    auto added = store->Insert(batch);
    if (!added.ok()) {
      std::fprintf(stderr, "insert: %s\n", added.error().message.c_str());
      return 1;
    }
  }
  const double fillMs = msSince(t0);
  // One run appended as the application does it: its own transaction, synced.
  RunRecord one = makeRun(runs, fleet, rng);
  t0 = Clock::now();
  if (auto bad = store->Append(one)) {
    std::fprintf(stderr, "append: %s\n", bad->message.c_str());
    return 1;
  }
  const double appendMs = msSince(t0);
  struct stat st {};
  ::stat(store->path().c_str(), &st);
  std::printf("history: %d runs x %d systems x %d disks (%lld disk rows), fleet of %d systems, %.0f MiB\n", runs + 1,
              kSystemsPerRun, kDisksPerSystem, static_cast<long long>(runs + 1) * kSystemsPerRun * kDisksPerSystem,
              fleet, st.st_size / 1048576.0);
  std::printf("filled in %.1f s (batches of 1,000 runs); one run appended in its own transaction: %.2f ms\n",
              fillMs / 1000, appendMs);

  // Serial numbers that are in the history, picked at random.
  std::vector<std::string> serials;
  std::uniform_int_distribution<int> pick(0, fleet - 1), disk(0, kDisksPerSystem - 1);
  while (serials.size() < static_cast<size_t>(searches)) serials.push_back(serialOf(pick(rng), disk(rng)));

  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(store->path().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
  sqlite3_stmt* plain = nullptr;
  sqlite3_prepare_v2(raw,
                     "SELECT record FROM run_records WHERE seq IN "
                     "(SELECT run_seq FROM run_disks WHERE serial_number = ?1)",
                     -1, &plain, nullptr);
  size_t plainRows = 0, plainBytes = 0;
  auto plainQuery = [&](const std::string& s) {
    sqlite3_reset(plain);
    sqlite3_bind_text(plain, 1, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    while (sqlite3_step(plain) == SQLITE_ROW) {
      plainBytes += static_cast<size_t>(sqlite3_column_bytes(plain, 0));
      ++plainRows;
    }
  };
  App app;
  app.SetRunHistory(store);
  size_t found = 0, answerBytes = 0;
  auto facade = [&](const std::string& s) {
    RunHistoryQuery q;
    q.serialNumber = s;
    q.limit = 200;
    auto resp = app.ListRunHistory(q);
    if (!resp.ok) std::fprintf(stderr, "search: %s\n", resp.error.c_str()), std::exit(1);
    found += resp.records.size();
    answerBytes += orvik::jsonutil::Dump(json(resp)).size();
  };
  auto storeSearch = [&](const std::string& s) {
    RunFilter f;
    f.serialNumber = s;
    f.limit = 200;
    auto page = store->Search(f);
    if (!page.ok()) std::exit(1);
  };
  // Warm the caches of both connections the same way.
  for (int i = 0; i < 20; ++i) {
    plainQuery(serials[i]);
    facade(serials[i]);
  }
  plainRows = plainBytes = found = answerBytes = 0;

  const Stats base = measure(serials, plainQuery);
  const Stats viaStore = measure(serials, storeSearch);
  const Stats viaFacade = measure(serials, facade);
  std::printf("%d searches by serial number, %.1f runs found per search, %.1f KiB answer\n", searches,
              double(found) / searches, answerBytes / 1024.0 / searches);
  std::printf("  %-44s median %7.3f ms  worst %7.3f ms\n", "plain indexed query (baseline)", base.median, base.worst);
  std::printf("  %-44s median %7.3f ms  worst %7.3f ms  ratio %.2f\n", "store search (ordered, counted, decoded)",
              viaStore.median, viaStore.worst, viaStore.median / base.median);
  std::printf("  %-44s median %7.3f ms  worst %7.3f ms  ratio %.2f\n", "facade ListRunHistory + JSON answer",
              viaFacade.median, viaFacade.worst, viaFacade.median / base.median);
  std::printf("  target: a search by serial number within 50 ms: %s (worst %.1f ms)\n",
              viaFacade.worst <= 50 ? "met" : "MISSED", viaFacade.worst);

  // For context: by system address, and the page's first list (newest 200 of all).
  std::vector<std::string> systems;
  for (int i = 0; i < 50; ++i) systems.push_back(addressOf(pick(rng)));
  const Stats bySystem = measure(systems, [&](const std::string& s) {
    RunHistoryQuery q;
    q.system = s;
    q.limit = 200;
    if (!app.ListRunHistory(q).ok) std::exit(1);
  });
  const Stats newest = measure(std::vector<std::string>(20, ""), [&](const std::string&) {
    RunHistoryQuery q;
    q.limit = 200;
    if (!app.ListRunHistory(q).ok) std::exit(1);
  });
  std::printf("  %-44s median %7.3f ms  worst %7.3f ms\n", "facade search by system address", bySystem.median,
              bySystem.worst);
  std::printf("  %-44s median %7.3f ms  worst %7.3f ms\n", "facade newest 200 of every run (and count)",
              newest.median, newest.worst);

  sqlite3_finalize(plain);
  sqlite3_close(raw);
  store.reset();
  fs::remove_all(dir);
  return viaFacade.worst <= 50 ? 0 : 1;
}
