// A process that records runs in a run history as fast as it can, for the tests
// of several processes sharing one history. It prints each run's id once its
// transaction is committed, so a test that kills it knows what must be there.
//
//   history_writer DIR PREFIX COUNT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/guiapp/history/run_history_store.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: history_writer DIR PREFIX COUNT\n");
    return 2;
  }
  using namespace orvik::guiapp;
  RunHistoryStore store(argv[1]);
  const std::string prefix = argv[2];
  const int count = std::atoi(argv[3]);
  for (int i = 0; i < count; ++i) {
    RunRecord r;
    r.id = prefix + "-" + std::to_string(i);
    r.operation = "secure-erase";
    r.result = "ok";
    r.severity = "success";
    r.startedAt = r.endedAt = "2026-12-18T12:00:00Z";
    // Ten systems of four disks: a transaction of many rows, so that a kill lands
    // inside one.
    for (int s = 0; s < 10; ++s) {
      const std::string system = "10.1." + std::to_string(s) + "." + std::to_string(i % 250);
      r.targets.push_back({system, "success", ""});
      for (int d = 0; d < 4; ++d) {
        r.disks.push_back({system, "/dev/sd" + std::string(1, char('a' + d)), r.id + "-" + std::to_string(s * 4 + d),
                           "Success"});
      }
    }
    if (auto bad = store.Append(r)) {
      std::fprintf(stderr, "%s: %s\n", r.id.c_str(), bad->message.c_str());
      return 1;
    }
    std::printf("%s\n", r.id.c_str());
    std::fflush(stdout);
  }
  return 0;
}
