#include "desktop/guiapp/update/log_details.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/test_support.h"

namespace orvik::guiapp {
namespace {

namespace fs = std::filesystem;

std::string fixturePath(const std::string& name) { return std::string(ORVIK_FIXTURES) + "/" + name; }

std::string readFixture(const std::string& name) { return testsupport::ReadFile(fixturePath(name)); }

// A fresh directory per test, removed afterwards.
class TempDir : public testsupport::TempDir {
 public:
  TempDir() : testsupport::TempDir("orvik-logs") {}
};

void writeFile(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

void setAge(const fs::path& p, std::chrono::seconds age) {
  fs::last_write_time(p, fs::file_time_type::clock::now() - age);
}

TargetOutcome target(std::string id, std::string severity = "success", std::string message = {}) {
  TargetOutcome o;
  o.targetId = std::move(id);
  o.severity = std::move(severity);
  o.message = std::move(message);
  return o;
}

TEST(ParseLogFileName, Cases) {
  struct Case {
    const char* name;
    bool present;
    const char* target;
    const char* timestamp;
    bool valid;
  };
  const Case cases[] = {
      {"LocalUpdate_10.0.0.7_2026-03-01-10-00-00.log", true, "10.0.0.7", "2026-03-01-10-00-00", true},
      {"Remote_Update_fe80--1_2026-03-01-10-00-00.log", true, "fe80--1", "2026-03-01-10-00-00", true},
      {"LocalUpdate_host_2026-03-01.log", true, "host", "2026-03-01", false},
      {"LocalUpdate_host_2026-03-01-10-0a-00.log", true, "host", "2026-03-01-10-0a-00", false},
      {"LocalUpdate_host_2026-03-01-10-00-00.LOG", true, "2026-03-01-10-00-00.LOG", "", false},
      {"LocalUpdate_host.log", false, "", "", false},
  };
  for (const auto& c : cases) {
    auto got = parseLogFileName(c.name);
    ASSERT_EQ(got.has_value(), c.present) << c.name;
    if (!got || std::string(c.timestamp).empty()) continue;
    EXPECT_EQ(got->target, c.target) << c.name;
    EXPECT_EQ(got->timestamp, c.timestamp) << c.name;
    EXPECT_EQ(got->validTimestamp, c.valid) << c.name;
  }
}

TEST(NormalizeLogHost, BracketsColonsAndCase) {
  EXPECT_EQ(normalizeLogHost(" [FE80::1] "), "fe80--1");
  EXPECT_EQ(normalizeLogHost("fe80--1"), "fe80--1");
  EXPECT_EQ(normalizeLogHost("Server-A"), "server-a");
  EXPECT_EQ(normalizeLogHost("  "), "");
}

TEST(ParseLogFile, FirmwareTableWithContinuationRows) {
  const std::string path = fixturePath("log_firmware_continuation.log");
  auto details = ParseLogFile(path);
  ASSERT_TRUE(details.has_value());
  EXPECT_EQ(details->logPath, path);
  EXPECT_EQ(details->summary, "");
  const std::vector<FirmwareRow> want = {{"BIOS", "1", "A1", "1.0", "1.1", "SUCCESS"},
                                         {"BMC", "2", "B2", "3.10.0-build7", "3.12.0-build9", "FAILED"},
                                         {"NIC", "", "", "20.1", "20.1", "SKIP"}};
  EXPECT_EQ(details->firmwares, want);
  // Error lines are kept as written, with any echoed command redacted.
  EXPECT_EQ(details->errors,
            (std::vector<std::string>{
                "2026-03-01 10:00:00 [ERROR] Executed command: ./ridorivo -c LocalUpdate -p **** --rc_path rc.xml",
                "2026-03-01 10:05:00 [ERROR] BMC update failed: image verification error."}));
  EXPECT_FALSE(details->stale);
}

TEST(ParseLogFile, SummaryOnlyDryRunAndNoTable) {
  auto noTask = ParseLogFile(fixturePath("log_no_task.log"));
  ASSERT_TRUE(noTask.has_value());
  EXPECT_EQ(noTask->summary, "No update required. Firmware is already up-to-date.");
  EXPECT_TRUE(noTask->firmwares.empty());
  EXPECT_TRUE(noTask->errors.empty());

  EXPECT_FALSE(ParseLogFile(fixturePath("log_dry_run.log")).has_value());
  EXPECT_FALSE(ParseLogFile(fixturePath("log_without_table.log")).has_value());
  EXPECT_FALSE(ParseLogFile(fixturePath("no_such.log")).has_value());
  EXPECT_FALSE(ParseLogFile(ORVIK_FIXTURES).has_value());  // a directory

  TempDir dir;
  std::string underscore = readFixture("log_dry_run.log");
  underscore.replace(underscore.find("--dry-run"), 9, "--dry_run");
  writeFile(dir.path() / "dry.log", underscore);
  EXPECT_FALSE(ParseLogFile((dir.path() / "dry.log").string()).has_value());
}

TEST(ParseLogFile, CrLfLineEndsAndErrorLinesAtTheEdges) {
  // The sentences are sought over the whole text, so a hit on the first line, a
  // line naming "[ERROR]" twice and a last line without its line end are the cases
  // where a line's bounds are easy to get wrong.
  std::string text = "[ERROR] first line [ERROR] twice\n" + readFixture("log_firmware_continuation.log") +
                     "2026-03-01 10:06:00 [ERROR] last line, no line end";
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  TempDir dir;
  writeFile(dir.path() / "crlf.log", crlf);
  auto details = ParseLogFile((dir.path() / "crlf.log").string());
  ASSERT_TRUE(details.has_value());
  const std::vector<FirmwareRow> want = {{"BIOS", "1", "A1", "1.0", "1.1", "SUCCESS"},
                                         {"BMC", "2", "B2", "3.10.0-build7", "3.12.0-build9", "FAILED"},
                                         {"NIC", "", "", "20.1", "20.1", "SKIP"}};
  EXPECT_EQ(details->firmwares, want);
  ASSERT_EQ(details->errors.size(), 4u);
  EXPECT_EQ(details->errors.front(), "[ERROR] first line [ERROR] twice");
  EXPECT_EQ(details->errors.back(), "2026-03-01 10:06:00 [ERROR] last line, no line end");
}

TEST(ParseLogFile, TheTableIsTheStretchBetweenTheLastTwoBorders) {
  const std::string border = "+------+---+----+------+------+---------+\n";
  const std::string header = "| Firmware Name | Index | PCB Rev | Original Ver | Target Ver | Status |\n";
  auto row = [](const std::string& name, const std::string& status) {
    return "| " + name + " | 1 | A1 | 1.0 | 1.1 | " + status + " |\n";
  };
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;  // empty: no table found
  };
  const std::vector<Case> cases = {
      {"a later table wins", border + header + border + row("BIOS", "SUCCESS") + border + "[INFO] again\n" + border +
                                 header + border + row("BMC", "FAILED") + row("NIC", "SKIP") + border,
       {"BMC", "NIC"}},
      {"a table left open after a complete one: its header stretch has no rows",
       border + header + border + row("BIOS", "SUCCESS") + border + border + header + border + row("BMC", "FAILED"),
       {}},
      {"rows before the first border are not a table", row("BIOS", "SUCCESS") + border + border + border, {}},
      {"two borders only", border + row("BIOS", "SUCCESS") + border, {}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    writeFile(dir.path() / "t.log", c.text);
    auto details = ParseLogFile((dir.path() / "t.log").string());
    std::vector<std::string> names;
    if (details) {
      for (const auto& r : details->firmwares) names.push_back(r.name);
    }
    EXPECT_EQ(names, c.names) << c.what;
  }
}

TEST(ParseLogFile, VeryLongLinesDoNotLoseTheTable) {
  TempDir dir;
  std::string text = "[INFO] " + std::string(200 * 1024, 'x') + "\n" + readFixture("log_firmware_continuation.log");
  writeFile(dir.path() / "long.log", text);
  auto details = ParseLogFile((dir.path() / "long.log").string());
  ASSERT_TRUE(details.has_value());
  EXPECT_EQ(details->firmwares.size(), 3u);
}

TEST(SeverityFromFirmwareStatus, Table) {
  auto rows = [](std::vector<std::string> statuses) {
    std::vector<FirmwareRow> out;
    for (auto& s : statuses) out.push_back({"fw", "", "", "", "", s});
    return out;
  };
  struct Case {
    std::vector<std::string> statuses;
    const char* want;
  };
  const Case cases[] = {{{}, "success"},
                        {{"SUCCESS", "skip"}, "success"},
                        {{"SUCCESS", "PENDING"}, "warning"},
                        {{"PENDING", "FAILED"}, "error"},
                        {{" failed ", "SUCCESS"}, "error"},
                        {{"SUCCESS", ""}, "warning"}};
  for (const auto& c : cases) EXPECT_EQ(severityFromFirmwareStatus(rows(c.statuses)), c.want);
}

class AttachLogDetailsTest : public ::testing::Test {
 protected:
  fs::path log(const std::string& name) { return dir.path() / name; }
  std::string table(const std::string& status) {
    return "+--+\n| Firmware Name | Index | PCB | Orig | Target | Status |\n+--+\n| BIOS | 1 | A | 1 | 2 | " + status +
           " |\n+--+\n";
  }
  TempDir dir;
};

TEST_F(AttachLogDetailsTest, MatchesChangedLogsByHost) {
  writeFile(log("LocalUpdate_10.0.0.9_2026-03-01-10-00-00.log"), table("SUCCESS"));
  writeFile(log("LocalUpdate_10.0.0.8_2026-03-01-10-00-00.log"), table("SUCCESS"));
  const LogSnapshot before = SnapshotLogDir(dir.path().string());
  ASSERT_EQ(before.size(), 2u);

  writeFile(log("LocalUpdate_10.0.0.7_2026-03-01-10-00-00.log"), table("FAILED"));
  writeFile(log("LocalUpdate_fe80--1_2026-03-01-10-00-00.log"), table("SKIP"));
  // The log of 10.0.0.8 changes during the run, the one of 10.0.0.9 does not.
  writeFile(log("LocalUpdate_10.0.0.8_2026-03-01-10-00-00.log"), table("PENDING") + "more\n");

  auto out = AttachLogDetails({target("10.0.0.7"), target("[FE80::1]"), target("10.0.0.8"), target("10.0.0.9")},
                              dir.path().string(), before);
  ASSERT_EQ(out.size(), 4u);
  ASSERT_TRUE(out[0].logDetails);
  EXPECT_EQ(out[0].logDetails->firmwares.at(0).status, "FAILED");
  ASSERT_TRUE(out[1].logDetails);
  EXPECT_EQ(out[1].logDetails->firmwares.at(0).status, "SKIP");
  ASSERT_TRUE(out[2].logDetails);
  EXPECT_EQ(out[2].logDetails->firmwares.at(0).status, "PENDING");
  EXPECT_FALSE(out[3].logDetails);
}

TEST_F(AttachLogDetailsTest, LaterTimestampWinsWhateverTheModificationTime) {
  const LogSnapshot before = SnapshotLogDir(dir.path().string());
  writeFile(log("LocalUpdate_h1_2026-03-01-10-00-00.log"), table("FAILED"));
  writeFile(log("LocalUpdate_h1_2026-03-01-11-00-00.log"), table("SUCCESS"));
  setAge(log("LocalUpdate_h1_2026-03-01-11-00-00.log"), std::chrono::hours(5));
  auto out = AttachLogDetails({target("H1")}, dir.path().string(), before);
  ASSERT_TRUE(out[0].logDetails);
  EXPECT_EQ(out[0].logDetails->firmwares.at(0).status, "SUCCESS");
  EXPECT_EQ(out[0].logDetails->logPath, log("LocalUpdate_h1_2026-03-01-11-00-00.log").string());
}

TEST_F(AttachLogDetailsTest, WithoutTimestampsTheNewerFileWins) {
  const LogSnapshot before = SnapshotLogDir(dir.path().string());
  writeFile(log("Update_h1_a.log"), table("FAILED"));
  writeFile(log("Update_h1_b.log"), table("SUCCESS"));
  setAge(log("Update_h1_b.log"), std::chrono::hours(5));
  auto out = AttachLogDetails({target("h1")}, dir.path().string(), before);
  ASSERT_TRUE(out[0].logDetails);
  EXPECT_EQ(out[0].logDetails->firmwares.at(0).status, "FAILED");
}

TEST_F(AttachLogDetailsTest, NewerUnparsedLogMarksDetailsStale) {
  const LogSnapshot before = SnapshotLogDir(dir.path().string());
  writeFile(log("LocalUpdate_h1_2026-03-01-10-00-00.log"), table("SUCCESS"));
  writeFile(log("LocalUpdate_h1_2026-03-01-11-00-00.log"), "[INFO] stage two started\n");
  writeFile(log("LocalUpdate_h2_2026-03-01-10-00-00.log"), table("SUCCESS"));
  writeFile(log("LocalUpdate_h2_2026-03-01-11-00-00.log"), "No firmware update was performed.\n");
  auto out = AttachLogDetails({target("h1"), target("h2")}, dir.path().string(), before);
  ASSERT_TRUE(out[0].logDetails && out[1].logDetails);
  EXPECT_TRUE(out[0].logDetails->stale);
  EXPECT_FALSE(out[1].logDetails->stale);
}

TEST_F(AttachLogDetailsTest, SingleTargetTakesTheOneLogTheRunWrote) {
  const LogSnapshot before = SnapshotLogDir(dir.path().string());
  writeFile(log("LocalUpdate_10.0.0.7_2026-03-01-10-00-00.log"), table("SUCCESS"));
  auto out = AttachLogDetails({target("localhost")}, dir.path().string(), before);
  ASSERT_TRUE(out[0].logDetails);

  // Two candidates, or a log named for localhost itself, give no guess.
  writeFile(log("LocalUpdate_10.0.0.8_2026-03-01-10-00-00.log"), table("SUCCESS"));
  EXPECT_FALSE(AttachLogDetails({target("other")}, dir.path().string(), before)[0].logDetails);
  TempDir second;
  writeFile(second.path() / "LocalUpdate_LOCALHOST_2026-03-01-10-00-00.log", table("SUCCESS"));
  EXPECT_FALSE(AttachLogDetails({target("10.1.1.1")}, second.path().string(), {})[0].logDetails);
}

// Two cards of one target each own their details: a change to one card's (the
// stale mark, the page's copy) never shows on the other.
TEST_F(AttachLogDetailsTest, CardsOfOneTargetDoNotShareDetails) {
  writeFile(log("LocalUpdate_h1_2026-03-01-10-00-00.log"), table("FAILED"));
  auto out = AttachLogDetails({target("h1"), target("H1")}, dir.path().string(), {});
  ASSERT_TRUE(out[0].logDetails && out[1].logDetails);
  EXPECT_NE(out[0].logDetails.get(), out[1].logDetails.get());
  out[0].logDetails->firmwares.clear();
  ASSERT_EQ(out[1].logDetails->firmwares.size(), 1u);
  EXPECT_EQ(out[1].logDetails->firmwares[0].status, "FAILED");
}

TEST_F(AttachLogDetailsTest, NothingChangedOrNothingParsed) {
  writeFile(log("LocalUpdate_h1_2026-03-01-10-00-00.log"), table("SUCCESS"));
  const LogSnapshot before = SnapshotLogDir(dir.path().string());
  EXPECT_FALSE(AttachLogDetails({target("h1")}, dir.path().string(), before)[0].logDetails);
  writeFile(log("LocalUpdate_h2_2026-03-01-10-00-00.log"), "garbage\n");
  EXPECT_FALSE(AttachLogDetails({target("h2")}, dir.path().string(), before)[0].logDetails);
  EXPECT_TRUE(SnapshotLogDir((dir.path() / "missing").string()).empty());
}

// The snapshot records regular files (through links) with their size and
// modification time; a directory or a pipe named like a log has neither to compare.
TEST(SnapshotLogDir, RecordsRegularLogsOnly) {
  TempDir dir;
  const fs::path d = dir.path();
  writeFile(d / "a.log", "12345");
  setAge(d / "a.log", std::chrono::seconds(3600));
  writeFile(d / "other.txt", "x");
  fs::create_directories(d / "folder.log");
  ASSERT_EQ(mkfifo((d / "pipe.log").c_str(), 0600), 0);
  fs::create_symlink(d / "a.log", d / "link.log");
  fs::create_symlink(d / "missing", d / "dangling.log");

  const LogSnapshot snap = SnapshotLogDir(d.string());
  ASSERT_EQ(snap.size(), 2u);
  const auto expectedNanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::file_clock::to_sys(fs::last_write_time(d / "a.log")).time_since_epoch())
                                 .count();
  for (const char* name : {"a.log", "link.log"}) {
    ASSERT_TRUE(snap.count(name)) << name;
    EXPECT_EQ(snap.at(name).size, 5);
    EXPECT_EQ(snap.at(name).mtime, expectedNanos) << name;
  }
}

TEST(EnsureSingleTargetPlaceholder, Cases) {
  auto one = ensureSingleTargetPlaceholder({}, " localhost ");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].targetId, "localhost");
  EXPECT_EQ(one[0].severity, "");
  EXPECT_TRUE(ensureSingleTargetPlaceholder({}, "  ").empty());
  EXPECT_EQ(ensureSingleTargetPlaceholder({target("a")}, "b").at(0).targetId, "a");
}

std::shared_ptr<LogDetails> detailsWith(const std::string& status, bool stale = false) {
  auto d = std::make_shared<LogDetails>();
  d->firmwares = {{"BIOS", "", "", "", "", status}};
  d->stale = stale;
  return d;
}

TEST(ApplyLogSeverity, Table) {
  const OperationError errorCard{"12", "", "", "failed", "", "error", "", ""};
  const OperationError warningCard{"3", "", "", "warned", "", "warning", "", ""};
  const OperationError infoCard{"97", "", "", "reboot", "", "info", "", ""};
  const std::string noLog = "Update log file is not available for this target.";
  const std::string stale =
      "The latest update log for this target could not be parsed. Details are from an earlier stage.";
  struct Case {
    const char* name;
    TargetOutcome in;
    std::shared_ptr<LogDetails> details;
    bool ok, single;
    std::vector<OperationError> cards;
    std::string severity, message;
  };
  const std::vector<Case> cases = {
      {"single, ok, clean table", target("h"), detailsWith("SKIP"), true, true, {}, "success", ""},
      {"single, ok, pending table", target("h"), detailsWith("PENDING"), true, true, {}, "warning", ""},
      {"single, failed run takes the last real card", target("h"), detailsWith("SUCCESS"), false, true,
       {errorCard, infoCard}, "error", ""},
      {"single, failed run with only info cards warns", target("h"), detailsWith("SUCCESS"), false, true,
       {infoCard}, "warning", ""},
      {"single, run warning loses to a failed table", target("h"), detailsWith("FAILED"), false, true,
       {warningCard}, "error", ""},
      {"single placeholder without a log, ok run", target("localhost", ""), nullptr, true, true, {}, "warning",
       noLog},
      {"single without a log keeps the old message", target("h", "success", "old"), nullptr, false, true,
       {errorCard}, "error", noLog + "\nold"},
      {"single stale but tolerated", target("h"), detailsWith("SUCCESS", true), true, true, {}, "success", ""},
      {"single stale, failed run", target("h", "success", "old"), detailsWith("SUCCESS", true), false, true,
       {warningCard}, "error", stale + "\nold"},
      {"several, failed target without a log", target("h", "error", "x"), nullptr, true, false, {}, "error",
       noLog + "\nx"},
      {"several, good target without a log", target("h"), nullptr, true, false, {}, "warning", noLog},
      {"several, earlier error stays", target("h", "error"), detailsWith("SUCCESS"), true, false, {}, "error", ""},
      {"several, table worse than before", target("h", "warning"), detailsWith("FAILED"), true, false, {},
       "error", ""},
      {"several, stale and failed before", target("h", "error", "m"), detailsWith("SUCCESS", true), true, false,
       {}, "error", stale + "\nm"},
      {"several, unrated placeholder", target("h", ""), detailsWith("SUCCESS"), true, false, {}, "success", ""},
  };
  for (const auto& c : cases) {
    std::vector<TargetOutcome> outcomes{c.in};
    outcomes[0].logDetails = c.details;
    applyLogSeverity(outcomes, c.ok, c.cards, c.single);
    EXPECT_EQ(outcomes[0].severity, c.severity) << c.name;
    EXPECT_EQ(outcomes[0].message, c.message) << c.name;
  }
}

TEST(ApplyLogSeverity, FailedMultiRunWithOnlySuccessesWarns) {
  std::vector<TargetOutcome> outcomes{target("a"), target("b")};
  outcomes[0].logDetails = detailsWith("SUCCESS");
  outcomes[1].logDetails = detailsWith("SKIP");
  applyLogSeverity(outcomes, false, {}, false);
  EXPECT_EQ(outcomes[0].severity, "warning");
  EXPECT_EQ(outcomes[1].severity, "warning");

  std::vector<TargetOutcome> mixed{target("a"), target("b", "error")};
  mixed[0].logDetails = detailsWith("SUCCESS");
  mixed[1].logDetails = detailsWith("SUCCESS");
  applyLogSeverity(mixed, false, {}, false);
  EXPECT_EQ(mixed[0].severity, "success");
  EXPECT_EQ(mixed[1].severity, "error");
}

TEST(MarkAutoContinueInfo, Cases) {
  const std::string announce = "...\nExecute via Remote_INB/Remote_RHI method.\n...";
  auto card = [](std::string exit, std::string code) {
    return OperationError{exit, code, "d", "raw message", "do this", "error", "", ""};
  };
  std::vector<OperationError> cards{card("", "505.6"), card("97", ""), card("12", "")};
  markAutoContinueInfo(cards, announce);
  EXPECT_EQ(cards[0].severity, "info");
  EXPECT_EQ(cards[0].message, "The Orvik Service will add the required option and continue.");
  EXPECT_EQ(cards[0].instruction, "");
  EXPECT_EQ(cards[1].severity, "info");
  EXPECT_EQ(cards[1].message, "The Orvik Service will reboot the system and continue the update.");
  EXPECT_EQ(cards[2], card("12", ""));

  struct Case {
    const char* exit;
    const char* message;
  };
  const Case table[] = {
      {"92", "The Orvik Service will reboot the managed system and continue the update."},
      {"98", "The update tool rebooted the system. The Orvik Service will wait for the system to come back and "
             "continue."},
      {"190", "The Orvik Service will run the power-off flow and continue the update."},
      {"254", "The update will continue automatically."},
  };
  for (const auto& c : table) {
    std::vector<OperationError> one{card(c.exit, "")};
    markAutoContinueInfo(one, announce);
    EXPECT_EQ(one[0].message, c.message) << c.exit;
    EXPECT_EQ(one[0].severity, "info") << c.exit;
  }

  std::vector<OperationError> otherNext{card("", "505.6"), card("", "1.1"), card("12", "")};
  markAutoContinueInfo(otherNext, announce);
  EXPECT_EQ(otherNext[0], card("", "505.6"));

  std::vector<OperationError> quiet{card("97", "")};
  markAutoContinueInfo(quiet, "no announcement");
  EXPECT_EQ(quiet[0], card("97", ""));
}

class ReadLogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logDir = dir.path() / "RidorivoUpdate" / "log";
    fs::create_directories(logDir);
    writeFile(logDir / "LocalUpdate_h1_2026-03-01-10-00-00.log",
              "line one\nExecuted command: ./ridorivo -c LocalUpdate --bp secret\n");
    writeFile(dir.path() / "outside.log", "not yours\n");
  }
  ReadLogFileResponse read(const std::string& path) { return readLogFileIn(logDir.string(), path); }
  TempDir dir;
  fs::path logDir;
};

TEST_F(ReadLogFileTest, ReadsALogInsideTheDirectory) {
  auto r = read("  " + (logDir / "LocalUpdate_h1_2026-03-01-10-00-00.log").string() + " ");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.path, fs::canonical(logDir / "LocalUpdate_h1_2026-03-01-10-00-00.log").string());
  EXPECT_EQ(r.content, "line one\nExecuted command: ./ridorivo -c LocalUpdate --bp ****\n");
  EXPECT_EQ(nlohmann::json(r).dump().find("secret"), std::string::npos);
}

TEST_F(ReadLogFileTest, Refusals) {
  fs::create_symlink(dir.path() / "outside.log", logDir / "link.log");
  fs::create_directories(logDir / "folder.log");
  writeFile(logDir / "notes.txt", "x");
  writeFile(dir.path() / "log-sibling" / "x.log", "x");
  struct Case {
    const char* name;
    std::string path;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"empty", "  ", "Log path is required."},
      {"outside", (dir.path() / "outside.log").string(), "Log path is not allowed."},
      {"dot-dot inside the path", (logDir / ".." / ".." / "outside.log").string(), "Log path is not allowed."},
      {"link leading outside", (logDir / "link.log").string(), "Log path is not allowed."},
      {"sibling with a shared prefix", (dir.path() / "log-sibling" / "x.log").string(), "Log path is not allowed."},
      {"other extension", (logDir / "notes.txt").string(), "Not a log file."},
      {"directory", (logDir / "folder.log").string(), "Not a log file."},
      {"the directory itself", logDir.string(), "Not a log file."},
      {"missing", (logDir / "missing.log").string(), "No such file or directory"},
  };
  for (const auto& c : cases) {
    auto r = read(c.path);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_EQ(r.content, "") << c.name;
  }
}

TEST_F(ReadLogFileTest, LargeFilesAreRefused) {
  const fs::path big = logDir / "big.log";
  writeFile(big, "");
  fs::resize_file(big, 5242881);
  auto r = read(big.string());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Log file is too large to display (5242881 bytes; limit 5242880).");
  fs::resize_file(big, 5242880);
  EXPECT_TRUE(read(big.string()).ok);
}

TEST_F(ReadLogFileTest, FacadeUsesTheWorkingDirectory) {
  auto old = fs::current_path();
  fs::current_path(dir.path());
  App app;
  auto r = app.ReadLogFile("RidorivoUpdate/log/LocalUpdate_h1_2026-03-01-10-00-00.log");
  auto refused = app.ReadLogFile("outside.log");
  fs::current_path(old);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(refused.error, "Log path is not allowed.");
}

}  // namespace
}  // namespace orvik::guiapp
