#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "desktop/guiapp/app.h"
#include "internal/service/core/tool_path.h"

namespace orvik::guiapp {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

class RecordingHub : public EventPublisher {
 public:
  void Publish(const std::string& name, const json& args) override {
    std::lock_guard lock(mu_);
    events.emplace_back(name, args);
  }
  std::vector<std::pair<std::string, json>> events;

 private:
  std::mutex mu_;
};

class FakeHost : public HostServices {
 public:
  void Publish(const std::string& name, const json& args) override { events.emplace_back(name, args); }
  Result<std::string> OpenFileDialog(const FileDialogOptions&) override { return Error{"no dialogs"}; }
  Result<std::string> SaveFileDialog(const FileDialogOptions&) override { return Error{"no dialogs"}; }
  void WarningDialog(const std::string& title, const std::string& message, const std::string& button) override {
    dialogs.push_back({title, message, button});
  }
  void Quit() override { ++quits; }

  std::vector<std::pair<std::string, json>> events;
  std::vector<std::vector<std::string>> dialogs;
  int quits = 0;
};

TEST(AppOperations, CancellableOperationsAnnounceThemselves) {
  App app;
  auto hub = std::make_shared<RecordingHub>();
  app.SetEventHub(hub);
  {
    OperationScope preview(app, app.beginCancellableOperation("local-update:preview"));
    OperationScope run(app, app.beginTrackedOperation("local-update:run").value());
    EXPECT_EQ(preview.id(), 1u);
    EXPECT_EQ(run.id(), 2u);
    EXPECT_FALSE(preview.ctx()->IsBackground());
    EXPECT_TRUE(run.ctx()->IsBackground());
    EXPECT_TRUE(app.HasActiveRun());

    EXPECT_TRUE(app.CancelOperation(preview.id()).ok);
    EXPECT_TRUE(preview.ctx()->Done());
    auto tracked = app.CancelOperation(run.id());
    EXPECT_FALSE(tracked.ok);
    EXPECT_EQ(tracked.error, "operation cannot be cancelled");
    EXPECT_EQ(json(tracked), json::parse(R"({"ok":false,"error":"operation cannot be cancelled"})"));
  }
  EXPECT_FALSE(app.HasActiveRun());
  auto gone = app.CancelOperation(1);
  EXPECT_EQ(gone.error, "operation not found or already completed");
  EXPECT_EQ(app.CancelOperation(0).error, "operation not found or already completed");
  EXPECT_EQ(json(CancelOperationResponse{true, ""}), json::parse(R"({"ok":true})"));

  // Only the cancellable operation announced itself, with its identifier and key.
  ASSERT_EQ(hub->events.size(), 1u);
  EXPECT_EQ(hub->events[0].first, "operation:started");
  EXPECT_EQ(hub->events[0].second, json::array({1, "local-update:preview"}));
}

TEST(AppOperations, ShutdownCancelsPreviewsButNeverARun) {
  App app;
  app.Startup(nullptr);
  OperationScope preview(app, app.beginCancellableOperation("secure-erase:preview"));
  OperationScope run(app, app.beginTrackedOperation("secure-erase:run").value());
  EXPECT_FALSE(preview.ctx()->Done());
  app.Shutdown();
  EXPECT_TRUE(preview.ctx()->Done());
  EXPECT_FALSE(run.ctx()->Done()) << "closing the window must not cut off an erase";
}

TEST(AppOperations, OneTrackedRunPerKeyAndTheListShowsWhatRuns) {
  App app;
  const auto before = std::chrono::system_clock::now();
  auto first = app.beginTrackedOperation("remote-update:run");
  ASSERT_TRUE(first.ok());
  std::optional<OperationScope> run;
  run.emplace(app, first.value());
  OperationScope preview(app, app.beginCancellableOperation("remote-update:preview"));

  auto second = app.beginTrackedOperation("remote-update:run");
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().message,
            "A remote update is still in progress. Wait for it to end before starting another one.");
  {
    auto other = app.beginTrackedOperation("local-update:run");
    ASSERT_TRUE(other.ok()) << "other keys are not affected";
    OperationScope end(app, other.value());
  }

  auto active = app.ListActiveOperations();
  ASSERT_EQ(active.size(), 2u);  // the local run above ended with its handle
  EXPECT_EQ(active[0].id, run->id());
  EXPECT_EQ(active[0].kind, "tracked");
  EXPECT_EQ(active[0].label, "remote update");
  EXPECT_EQ(active[1].kind, "cancellable");
  const auto startedMs = std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count();
  EXPECT_GE(active[0].startedAt, startedMs);
  EXPECT_LT(active[0].startedAt, startedMs + 60'000);
  EXPECT_EQ(json(active[0]), (json{{"id", run->id()},
                                   {"key", "remote-update:run"},
                                   {"kind", "tracked"},
                                   {"label", "remote update"},
                                   {"startedAt", active[0].startedAt}}));

  // A waiter wakes when the run ends, and a new run with the key is accepted.
  std::thread waiter([&] { app.WaitForTrackedRuns(); });
  std::this_thread::sleep_for(50ms);
  run.reset();
  waiter.join();
  auto again = app.beginTrackedOperation("remote-update:run");
  ASSERT_TRUE(again.ok());
  OperationScope end(app, again.value());
}

TEST(AppEvents, RouteToHubElseHostElseNowhere) {
  App app;
  app.emit("x:y", json::array({"dropped"}));  // no hub, no host: dropped without error
  auto host = std::make_shared<FakeHost>();
  const auto cwd = fs::current_path();
  app.Startup(host);
  fs::current_path(cwd);
  app.emit("x:y", json::array({"to host"}));
  auto hub = std::make_shared<RecordingHub>();
  app.SetEventHub(hub);
  app.emit("x:y", json::array({"to hub"}));
  ASSERT_EQ(host->events.size(), 1u);
  EXPECT_EQ(host->events[0].second, json::array({"to host"}));
  ASSERT_EQ(hub->events.size(), 1u);
  EXPECT_EQ(hub->events[0].second, json::array({"to hub"}));
}

std::vector<std::string> texts(const RecordingHub& hub) {
  std::vector<std::string> out;
  for (const auto& [name, args] : hub.events) out.push_back(args.at(0).get<std::string>());
  return out;
}

TEST(OutputSinkTest, CoalescesAndAlwaysEndsWithTheFinalText) {
  App app;
  auto hub = std::make_shared<RecordingHub>();
  app.SetEventHub(hub);
  std::string last;
  OutputSink sink(app, "local-update:run-output", last, 10s);  // no timing in this test
  sink("a");
  sink("ab");   // within the window: held back
  sink("abc");  // still held back
  EXPECT_EQ(texts(*hub), std::vector<std::string>{"a"});
  sink("abc");  // the runner's repeat when the tool went quiet: the held-back text goes out
  sink("abc");  // and a second repeat is dropped
  EXPECT_EQ(texts(*hub), (std::vector<std::string>{"a", "abc"}));
  sink.Finish("abc");  // already shown: nothing more
  EXPECT_EQ(texts(*hub), (std::vector<std::string>{"a", "abc"}));
  EXPECT_EQ(last, "abc");

  sink("abcd");  // held back ...
  sink.Finish("abcd");  // ... and sent at the end
  EXPECT_EQ(texts(*hub), (std::vector<std::string>{"a", "abc", "abcd"}));
  EXPECT_EQ(last, "abcd") << "the final text must reach lastOutput after going out in the event";
  for (const auto& [name, args] : hub->events) EXPECT_EQ(name, "local-update:run-output");
}

TEST(OutputSinkTest, ARunningOperationGivesTheOutputItsEventsCarried) {
  App app;
  auto hub = std::make_shared<RecordingHub>();
  app.SetEventHub(hub);
  auto begun = app.beginTrackedOperation("local-update:run");
  ASSERT_TRUE(begun.ok());
  const uint64_t id = begun.value().id;
  {
    OperationScope op(app, begun.value());
    std::string last;
    {
      OutputSink sink(app, "local-update:run-output", last, 10s);
      EXPECT_EQ(json(app.GetRunningOutput(id)),
                (json{{"running", true}, {"key", "local-update:run"}, {"event", "local-update:run-output"}, {"output", ""}}));
      sink("Executed command: ridorivo -p ********\nline 1\n");
      sink("Executed command: ridorivo -p ********\nline 1\nline 2\n");  // held back: not yet shown either
      EXPECT_EQ(app.GetRunningOutput(id).output, texts(*hub).back())
          << "the page gets exactly what the events carried, masked as they were";
      sink.Finish("Executed command: ridorivo -p ********\nline 1\nline 2\nline 3\n");
      EXPECT_EQ(app.GetRunningOutput(id).output, texts(*hub).back());
    }
    EXPECT_EQ(app.GetRunningOutput(id).output, "") << "a finished sink keeps no copy";
    EXPECT_TRUE(app.GetRunningOutput(id).running);
  }
  EXPECT_FALSE(app.GetRunningOutput(id).running);
  EXPECT_FALSE(app.GetRunningOutput(id + 1000).running);
}

TEST(OutputSinkTest, SendsAgainOnceTheIntervalHasPassed) {
  App app;
  auto hub = std::make_shared<RecordingHub>();
  app.SetEventHub(hub);
  std::string last;
  OutputSink sink(app, "local-update:run-output", last, 20ms);
  sink("a");
  std::this_thread::sleep_for(40ms);
  sink("ab");
  EXPECT_EQ(texts(*hub), (std::vector<std::string>{"a", "ab"}));
}

TEST(OutputSinkTest, LongTextsAreSentLessOftenButAQuietRepeatAlwaysGoesOut) {
  App app;
  auto hub = std::make_shared<RecordingHub>();
  app.SetEventHub(hub);
  std::string last;
  OutputSink sink(app, "remote-update:run-output", last, 10ms);
  // Built before the first event, so that only the sleep lies between the two calls.
  std::string text(64 * 1024, 'x');
  text.append(64 * 1024 * 1024, 'y');  // 64 MiB: 256 ms between events
  sink(text.substr(0, 64 * 1024));
  std::this_thread::sleep_for(30ms);
  sink(text);
  EXPECT_EQ(hub->events.size(), 1u) << "a 64 MiB text must not go out 30 ms after the last event";
  sink(text);  // the tool went quiet: what was held back goes out now
  ASSERT_EQ(hub->events.size(), 2u);
  EXPECT_EQ(hub->events[1].second.at(0).get<std::string>().size(), text.size());
  sink.Finish(text);
  EXPECT_EQ(hub->events.size(), 2u);
}

TEST(OutputSinkTest, NoOutputNoEvent) {
  App app;
  auto hub = std::make_shared<RecordingHub>();
  app.SetEventHub(hub);
  std::string last;
  OutputSink sink(app, "bundlesync:output", last);
  sink.Finish("");
  EXPECT_TRUE(hub->events.empty());
  EXPECT_EQ(last, "");
}

// Start-up in a directory of our own, with HOME pointing there too, so that no
// download folder of the machine is found.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCwd_ = fs::current_path();
    if (const char* h = getenv("HOME")) oldHome_ = h;
    std::string pattern = (fs::temp_directory_path() / "orvik-startup-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = fs::canonical(pattern);
    setenv("HOME", dir_.c_str(), 1);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    if (oldHome_) {
      setenv("HOME", oldHome_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    fs::remove_all(dir_);
  }
  fs::path dir_;
  fs::path oldCwd_;
  std::optional<std::string> oldHome_;
};

TEST_F(Startup, MissingToolGivesTheFatalDialogOnceThePageHasLoaded) {
  App app;
  auto host = std::make_shared<FakeHost>();
  app.Startup(host);
  EXPECT_TRUE(host->dialogs.empty());
  auto [title, message, pending] = app.StartupFatal();
  EXPECT_TRUE(pending);
  EXPECT_EQ(title, "ridorivo not found");
  EXPECT_EQ(message,
            "Orvik Service GUI could not find the ./ridorivo executable in the working directory.\n\n"
            "Please place ridorivo in the same directory as the application and try again.");
  app.DomReady();
  ASSERT_EQ(host->dialogs.size(), 1u);
  EXPECT_EQ(host->dialogs[0], (std::vector<std::string>{title, message, "Exit"}));
  EXPECT_EQ(host->quits, 1);

  auto prereq = app.CheckPrerequisites();
  EXPECT_FALSE(prereq.ok);
  EXPECT_EQ(prereq.message, "Please make sure ./ridorivo exists in the working directory.");
  EXPECT_EQ(json(prereq), json::parse(R"({"ok":false,"message":"Please make sure ./ridorivo exists in the working directory."})"));
}

TEST_F(Startup, ToolPresentPassesAndCheckFollowsItsLaterState) {
  fs::path tool = dir_ / core::kRidorivoFileName;
  std::ofstream(tool) << "#!/bin/sh\n";
  ::chmod(tool.c_str(), 0755);
  App app;
  auto host = std::make_shared<FakeHost>();
  app.Startup(host);
  EXPECT_EQ(fs::current_path(), dir_);
  EXPECT_EQ(app.StartupFatal(), std::make_tuple(std::string(), std::string(), false));
  app.DomReady();
  EXPECT_TRUE(host->dialogs.empty());
  EXPECT_EQ(host->quits, 0);
  EXPECT_EQ(json(app.CheckPrerequisites()), json::parse(R"({"ok":true,"message":""})"));

  ::chmod(tool.c_str(), 0777);  // now anyone could replace it
  auto unsafe = app.CheckPrerequisites();
  EXPECT_FALSE(unsafe.ok);
  EXPECT_NE(unsafe.message.find("./ridorivo"), std::string::npos);
  fs::remove(tool);
  EXPECT_EQ(app.CheckPrerequisites().message, "Please make sure ./ridorivo exists in the working directory.");
}

TEST_F(Startup, ChosenWorkDirIsEnteredWithoutSearchingElsewhere) {
  // The current directory holds a tool; the chosen one decides all the same.
  fs::path tool = dir_ / core::kRidorivoFileName;
  std::ofstream(tool) << "#!/bin/sh\n";
  ::chmod(tool.c_str(), 0755);
  fs::path chosen = dir_ / "chosen";
  fs::create_directory(chosen);
  for (bool chosenHasTool : {false, true}) {
    if (chosenHasTool) fs::copy_file(tool, chosen / core::kRidorivoFileName);
    fs::current_path(dir_);
    App app;
    app.SetWorkDir(chosen.string());
    app.Startup(std::make_shared<FakeHost>());
    EXPECT_EQ(fs::current_path(), chosen) << chosenHasTool;
    EXPECT_EQ(std::get<2>(app.StartupFatal()), !chosenHasTool);
    EXPECT_EQ(app.CheckPrerequisites().ok, chosenHasTool);
  }
}

}  // namespace
}  // namespace orvik::guiapp
