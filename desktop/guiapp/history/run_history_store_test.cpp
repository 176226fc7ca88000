#include "desktop/guiapp/history/run_history_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "desktop/guiapp/history/history_import.h"
#include "desktop/guiapp/test_support.h"
#include "internal/infra/base/json_util.h"

// Filters name only the members a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace orvik::guiapp {
namespace {

namespace fs = std::filesystem;
using testsupport::FileMode;
using testsupport::ReadFile;
using testsupport::TempDir;

RunRecord run(const std::string& id, const std::string& operation, const std::string& result,
              const std::string& started, std::vector<RunTarget> targets = {}, std::vector<RunDisk> disks = {}) {
  RunRecord r;
  r.id = id;
  r.operation = operation;
  r.result = result;
  r.severity = result == "ok" ? "success" : "error";
  r.startedAt = started;
  r.endedAt = started;
  r.command = "-c " + operation;
  r.targets = std::move(targets);
  r.disks = std::move(disks);
  return r;
}

std::vector<std::string> ids(const std::vector<RunRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.id);
  return out;
}

// A query on the database file itself, as a second process (or a curious user) sees it.
std::string sql(const std::string& file, const std::string& query) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, query.c_str(),
        [](void* o, int n, char** vals, char**) {
          auto& s = *static_cast<std::string*>(o);
          for (int i = 0; i < n; ++i) s += (i ? "|" : "") + std::string(vals[i] ? vals[i] : "NULL");
          s += "\n";
          return 0;
        },
        &out, nullptr);
  }
  sqlite3_close(db);
  return out;
}

TEST(RunHistoryStore, KeepsWholeRecordsPrivatelyAndNewestFirst) {
  TempDir tmp("history-db");
  const std::string dir = (tmp.path() / "state" / "orvik-service-gui").string();
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms(0755));
  RunHistoryStore store(dir);
  auto empty = store.Search({});
  ASSERT_TRUE(empty.ok()) << empty.error().message;
  EXPECT_TRUE(empty.value().records.empty());

  const RunRecord b = run("b", "secure-erase", "failed", "2026-12-18T10:00:00Z", {{"10.0.0.1", "error", "one failed"}},
                          {{"10.0.0.1", "/dev/sda", "SN-1", "Failed"}});
  ASSERT_FALSE(store.Append(run("a", "local-update", "ok", "2026-12-18T09:00:00Z")));
  ASSERT_FALSE(store.Append(b));
  ASSERT_FALSE(store.Append(run("c", "local-update", "ok", "2026-12-18T11:00:00Z")));
  auto all = store.Search({});
  ASSERT_TRUE(all.ok());
  EXPECT_EQ(ids(all.value().records), (std::vector<std::string>{"c", "b", "a"}));

  auto got = store.Get("b");
  ASSERT_TRUE(got.ok() && got.value());
  EXPECT_EQ(json(*got.value()), json(b));
  auto missing = store.Get("nope");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing.value());
  // A run is recorded once.
  EXPECT_TRUE(store.Append(b));

  // The record is kept as the JSON it serialises to, byte for byte.
  EXPECT_EQ(sql(store.path(), "SELECT record FROM run_records JOIN runs USING(seq) WHERE id = 'b'"),
            jsonutil::Dump(json(b)) + "\n");
  EXPECT_EQ(sql(store.path(), "PRAGMA user_version"), std::to_string(RunHistoryStore::kSchemaVersion) + "\n");
  EXPECT_EQ(sql(store.path(), "PRAGMA journal_mode"), "wal\n");
  EXPECT_EQ(FileMode(dir), 0700u);
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(FileMode(store.path() + suffix), 0600u) << suffix;
}

TEST(RunHistoryStore, SearchesByOperationResultDaysSystemAndSerial) {
  TempDir tmp("history-db");
  RunHistoryStore store(tmp.path().string());
  ASSERT_TRUE(store.Insert({
                                run("list", "disk-list", "ok", "2026-12-16T08:00:00Z", {{"10.0.0.1", "success", ""}},
                                    {{"10.0.0.1", "/dev/sda", "S698362", ""}, {"10.0.0.1", "/dev/sdb", "S698363", ""}}),
                                run("erase", "secure-erase", "failed", "2026-12-17T23:59:59Z",
                                    {{"10.0.0.1", "error", ""}},
                                    {{"10.0.0.1", "/dev/sda", "S698362", "Success"},
                                     {"10.0.0.1", "/dev/sdb", "S698363", "Failed"}}),
                                run("update", "remote-update", "ok", "2026-12-18T00:00:00Z", {{"BMC-Rack4", "success", ""}}),
                                // A disk whose system has no card of its own.
                                run("decom", "decommission", "ok", "2026-12-18T12:00:00Z", {},
                                    {{"10.0.0.9", "/dev/nvme0n1", "S698362", "Success"}}),
                            })
                  .ok());
  struct Case {
    const char* name;
    RunFilter filter;
    std::vector<std::string> want;
    size_t total;
  } cases[] = {
      {"everything", {}, {"decom", "update", "erase", "list"}, 4},
      {"operation", {.operation = "secure-erase"}, {"erase"}, 1},
      {"result", {.result = "ok"}, {"decom", "update", "list"}, 3},
      {"from a day on", {.startedFrom = "2026-12-18T00:00:00Z"}, {"decom", "update"}, 2},
      {"up to a day's last second", {.startedTo = "2026-12-17T23:59:59Z"}, {"erase", "list"}, 2},
      {"one day", {.startedFrom = "2026-12-17T00:00:00Z", .startedTo = "2026-12-17T23:59:59Z"}, {"erase"}, 1},
      {"system of a card", {.system = "10.0.0.1"}, {"erase", "list"}, 2},
      {"system in any case", {.system = "bmc-rack4"}, {"update"}, 1},
      {"system of a disk only", {.system = "10.0.0.9"}, {"decom"}, 1},
      {"no part of an address", {.system = "10.0.0"}, {}, 0},
      {"serial in any case", {.serialNumber = "s698362"}, {"decom", "erase", "list"}, 3},
      {"serial and operation", {.operation = "secure-erase", .serialNumber = "S698363"}, {"erase"}, 1},
      {"serial and system", {.system = "10.0.0.9", .serialNumber = "S698363"}, {}, 0},
      {"limit keeps the total", {.serialNumber = "S698362", .limit = 2}, {"decom", "erase"}, 3},
      {"a quote is a value", {.serialNumber = "x' OR '1'='1"}, {}, 0},
  };
  for (const auto& c : cases) {
    auto page = store.Search(c.filter);
    ASSERT_TRUE(page.ok()) << c.name << ": " << page.error().message;
    EXPECT_EQ(ids(page.value().records), c.want) << c.name;
    EXPECT_EQ(page.value().total, c.total) << c.name;
  }
}

TEST(RunHistoryStore, DeletesRunsStartedBeforeADayWithTheirTargetsAndDisks) {
  TempDir tmp("history-db");
  RunHistoryStore store(tmp.path().string());
  ASSERT_TRUE(store.Insert({
                                run("old", "secure-erase", "ok", "2026-11-30T23:59:59Z", {{"h1", "success", ""}},
                                    {{"h1", "/dev/sda", "SN-OLD", "Success"}}),
                                run("new", "secure-erase", "ok", "2026-12-01T00:00:00Z", {{"h1", "success", ""}},
                                    {{"h1", "/dev/sda", "SN-NEW", "Success"}}),
                            })
                  .ok());
  auto n = store.DeleteStartedBefore("2026-12-01T00:00:00Z");
  ASSERT_TRUE(n.ok()) << n.error().message;
  EXPECT_EQ(n.value(), 1u);
  auto left = store.Search({});
  ASSERT_TRUE(left.ok());
  EXPECT_EQ(ids(left.value().records), std::vector<std::string>{"new"});
  EXPECT_EQ(sql(store.path(), "SELECT serial_number FROM run_disks"), "SN-NEW\n");
  EXPECT_EQ(sql(store.path(), "SELECT count(*) FROM run_targets"), "1\n");
  EXPECT_EQ(sql(store.path(), "SELECT count(*) FROM run_records"), "1\n");
}

TEST(RunHistoryStore, RefusesANewerSchemaAndWhatIsNotAFile) {
  TempDir tmp("history-db");
  const std::string dir = tmp.path().string();
  {
    RunHistoryStore store(dir);
    ASSERT_FALSE(store.Append(run("kept", "local-update", "ok", "2026-12-18T00:00:00Z")));
  }
  sql(dir + "/" + RunHistoryStore::kDatabaseName, "PRAGMA user_version = 99");
  RunHistoryStore newer(dir);
  auto err = newer.Append(run("x", "local-update", "ok", "2026-12-18T00:00:00Z"));
  ASSERT_TRUE(err);
  EXPECT_NE(err->message.find("schema version 99"), std::string::npos) << err->message;
  EXPECT_FALSE(newer.Search({}).ok());
  EXPECT_EQ(sql(dir + "/" + RunHistoryStore::kDatabaseName, "SELECT id FROM runs"), "kept\n");

  std::ofstream(tmp.path() / "plain") << "x";
  EXPECT_TRUE(RunHistoryStore((tmp.path() / "plain").string()).Append(run("x", "a", "ok", "")));
  fs::create_directories(tmp.path() / "d" / RunHistoryStore::kDatabaseName);
  EXPECT_TRUE(RunHistoryStore((tmp.path() / "d").string()).Append(run("x", "a", "ok", "")));
  fs::create_directories(tmp.path() / "l");
  fs::create_symlink(tmp.path() / "plain", tmp.path() / "l" / RunHistoryStore::kDatabaseName);
  EXPECT_TRUE(RunHistoryStore((tmp.path() / "l").string()).Append(run("x", "a", "ok", "")));
  EXPECT_EQ(ReadFile((tmp.path() / "plain").string()), "x");
}

// The files an earlier version wrote: the rotated file, and the current one with a
// record cut off by a crash at its end.
TEST(RunHistoryImport, ImportsTheFilesOfTheEarlierVersionOnceAndKeepsThem) {
  TempDir tmp("history-db");
  const std::string dir = tmp.path().string();
  const std::string rotated = dir + "/history.1.jsonl", current = dir + "/history.jsonl";
  fs::copy_file(std::string(ORVIK_FIXTURES) + "/history_rotated.jsonl", rotated);
  fs::copy_file(std::string(ORVIK_FIXTURES) + "/history_current_torn.jsonl", current);
  const std::string rotatedText = ReadFile(rotated), currentText = ReadFile(current);
  const std::vector<std::string> want = {"1797598212158-4f03d85c", "1797598211956-002fef7d", "1797598211772-67e94f1f",
                                         "1797598211237-0ae29f99"};
  {
    RunHistoryStore store(dir);
    auto all = store.Search({});
    ASSERT_TRUE(all.ok()) << all.error().message;
    EXPECT_EQ(ids(all.value().records), want);
    EXPECT_FALSE(fs::exists(rotated));
    EXPECT_FALSE(fs::exists(current));
    EXPECT_EQ(ReadFile(rotated + ".imported"), rotatedText);
    EXPECT_EQ(ReadFile(current + ".imported"), currentText);
    // The erase is found by the serial number of a disk, with every field it had.
    RunFilter bySerial;
    bySerial.serialNumber = "S527117";
    bySerial.operation = "secure-erase";
    auto found = store.Search(bySerial);
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found.value().records.size(), 1u);
    const RunRecord& erase = found.value().records[0];
    EXPECT_EQ(erase.result, "failed");
    EXPECT_EQ(erase.disks.size(), 4u);
    EXPECT_EQ(erase.disks.back().result, "Failed");
    EXPECT_EQ(erase.command, "-c SecureErase --no_banner -l systems.txt --erase_file disks.json --reboot");
  }
  // An earlier version still running wrote again; the next start imports its new
  // record (the one it had is not doubled) and keeps the first imported file.
  std::ofstream(current) << currentText.substr(0, currentText.find('\n') + 1)
                         << jsonutil::Dump(json(run("later", "bundle-sync", "ok", "2026-12-18T13:00:00Z"))) << "\n";
  RunHistoryStore again(dir);
  auto all = again.Search({});
  ASSERT_TRUE(all.ok()) << all.error().message;
  EXPECT_EQ(all.value().total, 5u);
  EXPECT_EQ(all.value().records.front().id, "later");
  EXPECT_EQ(ReadFile(current + ".imported"), currentText);
  EXPECT_TRUE(fs::exists(current + ".2.imported"));
}

TEST(RunHistoryImport, ReadsWholeRecordLinesOnly) {
  const std::string good = jsonutil::Dump(json(run("r1", "local-update", "ok", "2026-12-18T00:00:00Z")));
  struct Case {
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {good + "\n", {"r1"}},
      {good, {}},  // torn: no line end
      {"\n  \nnot json\n[1,2]\n{\"operation\":\"no id\"}\n" + good + "\n{\"id\":\"r2\",\"oper", {"r1"}},
      {good + "\n" + good + "\n", {"r1", "r1"}},  // the store skips the second
  };
  for (const auto& c : cases) EXPECT_EQ(ids(ParseRunHistoryLines(c.text)), c.want) << c.text;
}

TEST(RunHistoryImport, RenamesWithoutReplacing) {
  TempDir tmp("history-db");
  const std::string f = (tmp.path() / "h.jsonl").string();
  std::ofstream(f) << "1";
  ASSERT_FALSE(RenameImportedFile(f, ".imported"));
  std::ofstream(f) << "2";
  ASSERT_FALSE(RenameImportedFile(f, ".imported"));
  EXPECT_EQ(ReadFile(f + ".imported"), "1");
  EXPECT_EQ(ReadFile(f + ".2.imported"), "2");
  EXPECT_FALSE(RenameImportedFile(f, ".imported"));  // gone: another process took it
}

TEST(RunTimeBound, AcceptsDaysAndUtcTimes) {
  struct Case {
    const char* text;
    bool endOfDay;
    const char* want;  // nullptr: an error
  } cases[] = {
      {"2026-12-18", false, "2026-12-18T00:00:00Z"},
      {" 2026-12-18 ", true, "2026-12-18T23:59:59Z"},
      {"2026-12-18T07:08:09Z", true, "2026-12-18T07:08:09Z"},
      {"2026-13-01", false, nullptr},
      {"2026-12-18T24:00:00Z", false, nullptr},
      {"2026-12-18T07:08:09", false, nullptr},
      {"18.12.2026", false, nullptr},
      {"2026-12-18'--", false, nullptr},
  };
  for (const auto& c : cases) {
    auto got = ParseRunTimeBound(c.text, c.endOfDay);
    if (c.want) {
      ASSERT_TRUE(got.ok()) << c.text;
      EXPECT_EQ(got.value(), c.want);
    } else {
      EXPECT_FALSE(got.ok()) << c.text;
    }
  }
}

}  // namespace
}  // namespace orvik::guiapp
