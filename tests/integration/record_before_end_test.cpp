// A run's record is on disk before the run stops counting as active: the window
// quits as soon as no run is left, and the record must not be lost with it. The
// test watches HasActiveRun as the window does and reads the history at the first
// moment the run no longer counts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/history/run_history.h"
#include "desktop/guiapp/sanitization/sanitize.h"
#include "desktop/guiapp/update/local_update.h"
#include "tests/integration/workspace.h"

namespace orvik {
namespace {

namespace fs = std::filesystem;
using guiapp::App;
using guiapp::RunTextResponse;
using testkit::Workspace;

class RecordBeforeEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ws_.WriteFile("systems.txt", "10.0.0.1 admin pw1\n10.0.0.2 admin pw2\n");
    fs::create_directories(ws_.Path("out"));
  }

  size_t recordCount() {
    auto resp = app_.ListRunHistory(guiapp::RunHistoryQuery{});
    EXPECT_TRUE(resp.ok) << resp.error;
    return resp.records.size();
  }

  // Runs `run` on a thread of its own and returns how many records the history
  // held at the moment HasActiveRun turned false again, and the run's answer.
  std::pair<size_t, RunTextResponse> recordsWhenTheRunEnds(const std::function<RunTextResponse()>& run) {
    auto done = std::async(std::launch::async, run);
    bool sawActive = false;
    size_t atEnd = 0;
    for (;;) {
      if (app_.HasActiveRun()) {
        sawActive = true;
      } else if (sawActive) {
        atEnd = recordCount();
        break;
      }
      if (!sawActive && done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) break;
      std::this_thread::yield();
    }
    RunTextResponse resp = done.get();
    EXPECT_TRUE(sawActive) << "the run ended before it was seen active";
    return {atEnd, std::move(resp)};
  }

  Workspace ws_{"se-step-ms=20,lu-steps=2"};
  App app_;
};

TEST_F(RecordBeforeEnd, EveryKindOfTrackedRun) {
  int round = 0;  // each round writes disk lists of its own
  guiapp::SecureEraseRequest erase;
  erase.systemList = "systems.txt";
  guiapp::DecomServerRequest decom;
  decom.systemList = "systems.txt";
  guiapp::LocalUpdateRequest update;
  update.localInterface = "Inband";
  update.action = "--force_init";
  update.isBundle = true;

  const std::pair<const char*, std::function<RunTextResponse()>> runs[] = {
      {"disk-list generation",
       [&] {
         erase.diskListFile = "out/disks" + std::to_string(round) + ".json";
         return app_.RunSecureErase(erase);
       }},
      {"secure erase",
       [&] {
         auto r = erase;
         r.isEraseAction = true;
         return app_.RunSecureErase(r);
       }},
      {"decommission disk list",
       [&] {
         decom.diskListFile = "out/decom" + std::to_string(round) + ".json";
         return app_.RunDecomServer(decom);
       }},
      {"decommission",
       [&] {
         auto r = decom;
         r.isDecom = true;
         return app_.RunDecomServer(r);
       }},
      {"local update", [&] { return app_.RunLocalUpdate(update); }},
  };
  // A record written after the end is caught only when the reader comes first:
  // a few rounds make that all but certain.
  for (; round < 3; ++round) {
    for (const auto& [name, run] : runs) {
      SCOPED_TRACE(testing::Message() << name << ", round " << round);
      const size_t before = recordCount();
      auto [atEnd, resp] = recordsWhenTheRunEnds(run);
      EXPECT_TRUE(resp.ok) << resp.error << resp.output;
      EXPECT_FALSE(resp.historyId.empty());
      EXPECT_EQ(atEnd, before + 1) << "the record was not written while the run was active";
    }
  }
}

}  // namespace
}  // namespace orvik
