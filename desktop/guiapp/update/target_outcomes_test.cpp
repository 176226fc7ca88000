#include "desktop/guiapp/update/target_outcomes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "desktop/guiapp/app.h"
#include "desktop/guiapp/test_support.h"

namespace orvik::guiapp {

void PrintTo(const TargetOutcome& o, std::ostream* os) { *os << nlohmann::json(o).dump(); }

namespace {

std::string fixturePath(const std::string& name) { return std::string(ORVIK_FIXTURES) + "/" + name; }

std::string readFixture(const std::string& name) { return testsupport::ReadFile(fixturePath(name)); }

// The fields a card shows, for compact comparison.
struct Card {
  std::string id, severity, message, instruction;
  bool operator==(const Card&) const = default;
  friend void PrintTo(const Card& c, std::ostream* os) {
    *os << "{" << c.id << ", " << c.severity << ", " << c.message << ", " << c.instruction << "}";
  }
};

std::vector<Card> cards(const std::vector<TargetOutcome>& outcomes) {
  std::vector<Card> out;
  for (const auto& o : outcomes) out.push_back({o.targetId, o.severity, o.message, o.instruction});
  return out;
}

const std::string kList = fixturePath("system_list_three.txt");

TEST(MapStatusSeverity, Table) {
  struct Case {
    const char* status;
    const char* want;
  };
  const Case cases[] = {{"SUCCESS", "success"}, {" success ", "success"}, {"WARNING", "warning"},
                        {"waiting", "warning"}, {"RUNNING", "warning"},   {"Retry", "warning"},
                        {"FAILED", "error"},    {"CANCEL", "error"},      {"IGNORED", "error"},
                        {"INCOMPLETE", "error"}, {"", "error"},           {"whatever", "error"}};
  for (const auto& c : cases) EXPECT_EQ(mapStatusSeverity(c.status), c.want) << c.status;
}

TEST(ParseTargetOutcomes, TargetBlocks) {
  auto got = ParseTargetOutcomes(readFixture("target_blocks_mixed.txt"), "");
  EXPECT_EQ(cards(got), (std::vector<Card>{{"10.0.0.5", "success", "", ""},
                                           {"10.0.0.6", "error", "timeout", ""},
                                           {"10.0.0.7", "success", "", ""},
                                           {"10.0.0.8", "error", "BMC unreachable",
                                            "Check the BMC network cable\nand retry"}}));
}

TEST(ParseTargetOutcomes, StatusTable) {
  auto got = ParseTargetOutcomes(readFixture("status_table_waiting.txt"), "");
  EXPECT_EQ(cards(got), (std::vector<Card>{{"10.0.0.1", "warning", "", ""},
                                           {"10.0.0.2", "error", "Exit Code 5", ""},
                                           {"10.0.0.3", "success", "", ""}}));
}

TEST(ParseTargetOutcomes, StatusTableWithoutRowsFallsThrough) {
  auto got = ParseTargetOutcomes(readFixture("status_table_separators_only.txt"), "");
  EXPECT_EQ(cards(got), (std::vector<Card>{{"10.0.0.8", "success", "", ""}}));
}

TEST(ParseTargetOutcomes, StatusTableFromTheMultiSystemLog) {
  for (const char* lead :
       {"Multi system log file created: ", "MULTI SYSTEM LOG FILE CREATED:  ", "please check OUTPUT message:\t"}) {
    std::string output = std::string("Done.\n") + lead + fixturePath("multi_status_table.log") + "  \n";
    EXPECT_EQ(cards(ParseTargetOutcomes(output, "")),
              (std::vector<Card>{{"192.168.0.10", "success", "", ""}, {"192.168.0.11", "warning", "", ""}}))
        << lead;
  }
  // A log that cannot be read is treated as absent.
  EXPECT_TRUE(ParseTargetOutcomes("Multi system log file created: /no/such/file.log", "").empty());
}

TEST(ParseTargetOutcomes, SingleErrorBlock) {
  struct Case {
    const char* name;
    std::string output;
    std::string list;
    std::vector<Card> want;
  };
  const std::vector<Case> cases = {
      {"failure on the first listed system",
       "ExitCode = 12\nDescription = Cannot connect\nError message: refused \nInstruction: Check cable\n", kList,
       {{"10.0.0.1", "error", "refused", "Check cable"}}},
      {"no list gives the default target", "ExitCode = 0\nDescription = whatever\n", "",
       {{"default", "success", "", ""}}},
      {"success by description", "ExitCode = 3\nDescription = SUCCESS\n", "", {{"default", "success", "", ""}}},
      {"exit code 254 warns", "ExitCode = 254\n", "", {{"default", "warning", "", ""}}},
      {"program error 532.1 warns", "ExitCode = 9\nProgram Error Code = 532.1\n", "",
       {{"default", "warning", "", ""}}},
      {"a chained error keeps it one block",
       "ExitCode = 7\nError message: main\nProgram Error Code(1) = 2.1\nError message: sub\n", "",
       {{"default", "error", "main", ""}}},
      {"two blocks are not one target", "ExitCode = 1\nExitCode = 2\n", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(cards(ParseTargetOutcomes(c.output, c.list)), c.want) << c.name;
}

TEST(ParseTargetOutcomes, Counters) {
  // Which system failed is unknown: none of them may show as a plain success.
  const std::string output = "Multi-system run\nSUCCESS: 2\nFAILED: 1\n";
  EXPECT_EQ(cards(ParseTargetOutcomes(output, kList)),
            (std::vector<Card>{{"10.0.0.1", "warning", "See multi-system log for details", ""},
                               {"10.0.0.2", "warning", "See multi-system log for details", ""},
                               {"10.0.0.3", "warning", "See multi-system log for details", ""}}));
  // Without a list nothing is reported, not even from the later forms.
  EXPECT_TRUE(ParseTargetOutcomes(output + "Status: BIOS is updated for 10.0.0.9\n", "").empty());
  // More failures than systems fail them all; only a success count fails none.
  for (const char* allFailed : {"FAILED: 3", "FAILED: 99999999999999999999"}) {
    auto all = ParseTargetOutcomes(allFailed, kList);
    ASSERT_EQ(all.size(), 3u);
    for (const auto& o : all) EXPECT_EQ(o.severity, "error") << allFailed;
  }
  for (const char* noneFailed : {"SUCCESS: 3", "SUCCESS: 3 FAILED: 0"}) {
    auto all = ParseTargetOutcomes(noneFailed, kList);
    ASSERT_EQ(all.size(), 3u);
    for (const auto& c : cards(all)) EXPECT_EQ(c, (Card{c.id, "success", "", ""})) << noneFailed;
  }
}

TEST(ParseTargetOutcomes, UpdatedLinesAreDeduplicated) {
  const std::string output =
      "Status: BIOS 1.2 is updated for 10.0.0.5\nStatus: BMC 3.4 is updated for 10.0.0.6\n"
      "Status: NIC 7 is updated for 10.0.0.5\n";
  EXPECT_EQ(cards(ParseTargetOutcomes(output, "")),
            (std::vector<Card>{{"10.0.0.5", "success", "", ""}, {"10.0.0.6", "success", "", ""}}));
}

TEST(ParseTargetOutcomes, UpToDate) {
  const char* msg = "All current firmware is already up-to-date.";
  EXPECT_EQ(cards(ParseTargetOutcomes(readFixture("up_to_date_managed.txt"), kList)),
            (std::vector<Card>{{"10.1.1.1", "success", msg, ""}}));
  const std::string bare = "All current firmware is already up-to-date\n";
  EXPECT_EQ(cards(ParseTargetOutcomes(bare, kList)), (std::vector<Card>{{"10.0.0.1", "success", msg, ""}}));
  EXPECT_TRUE(ParseTargetOutcomes(bare, "").empty());
}

TEST(ParseTargetOutcomes, NothingRecognised) {
  EXPECT_TRUE(ParseTargetOutcomes("   \n ", kList).empty());
  EXPECT_TRUE(ParseTargetOutcomes("plain output", kList).empty());
  App app;
  EXPECT_EQ(cards(app.ParseTargetOutcomes("Status: X is updated for h1\n", "")),
            (std::vector<Card>{{"h1", "success", "", ""}}));
}

TEST(SplitTableCells, Cases) {
  EXPECT_TRUE(splitTableCells("no bars").empty());
  EXPECT_EQ(splitTableCells("| a | b |"), (std::vector<std::string>{"", "a", "b", ""}));
  EXPECT_EQ(splitTableCells("a|b"), (std::vector<std::string>{"a", "b"}));
}

TEST(TargetsFromList, SkipsCommentsAndBlankLines) {
  EXPECT_EQ(targetsFromList("  " + kList + " "), (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
  EXPECT_TRUE(targetsFromList("   ").empty());
  EXPECT_TRUE(targetsFromList(fixturePath("missing_list.txt")).empty());
  EXPECT_TRUE(targetsFromList(ORVIK_FIXTURES).empty());  // a directory
  EXPECT_TRUE(targetsFromList("/dev/zero").empty());     // never read to the end
}

TEST(ParseTargetOutcomes, ListsAndLogsThatAreNoFilesAreSkipped) {
  const std::string dir = ::testing::TempDir() + "/outcomes-fifo-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const std::string fifo = dir + "/systems.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Without the regular-file check each of these waits for a writer forever.
  EXPECT_TRUE(targetsFromList(fifo).empty());
  EXPECT_TRUE(ParseTargetOutcomes("Multi system log file created: " + fifo + "\n", "").empty());
  EXPECT_TRUE(ParseTargetOutcomes("SUCCESS: 1\nFAILED: 1\n", fifo).empty());
  std::filesystem::remove_all(dir);
}

TEST(ResolveRemoteTargetIdentity, FirstNonEmpty) {
  EXPECT_EQ(ResolveRemoteTargetIdentity(kList, "1.1.1.1", "2.2.2.2", ""), "10.0.0.1");
  EXPECT_EQ(ResolveRemoteTargetIdentity("", " 1.1.1.1 ", "2.2.2.2", kList), "1.1.1.1");
  EXPECT_EQ(ResolveRemoteTargetIdentity("", " ", " 2.2.2.2", kList), "2.2.2.2");
  EXPECT_EQ(ResolveRemoteTargetIdentity("", "", "", kList), "10.0.0.1");
  EXPECT_EQ(ResolveRemoteTargetIdentity("", "", "", ""), "");
}

TEST(IsPlaceholderTargetID, Cases) {
  for (const char* id : {"", "  ", "default", " LocalHost "}) EXPECT_TRUE(isPlaceholderTargetID(id)) << id;
  for (const char* id : {"10.0.0.1", "disk-erase"}) EXPECT_FALSE(isPlaceholderTargetID(id)) << id;
}

TEST(ParseSecureEraseDiskTable, Cases) {
  auto mixed = parseSecureEraseDiskTable(readFixture("disk_result_mixed.txt"));
  EXPECT_TRUE(mixed.present);
  EXPECT_EQ(mixed.severity, "error");
  // Only the rows before the closing rule count.
  std::string ok = "----- Disk Result -----\n1 | a | b | SUCCESS\n------\n2 | a | b | failed\n";
  auto good = parseSecureEraseDiskTable(ok);
  EXPECT_TRUE(good.present);
  EXPECT_EQ(good.severity, "success");
  EXPECT_FALSE(parseSecureEraseDiskTable("--- Disk Result ---\nno rows here\n").present);
  EXPECT_FALSE(parseSecureEraseDiskTable("1 | a | b | Success\n").present);
}

TEST(ParseSecureEraseDiskTable, ReadsColumnsByTheHeaderRow) {
  using Row = std::vector<std::string>;  // system, disk, status, serial
  auto rowsOf = [](const DiskTableResult& t) {
    std::vector<Row> out;
    for (const auto& r : t.rows) out.push_back({r.system, r.disk, r.status, r.serialNumber});
    return out;
  };
  // A table without a system column names no system rather than a disk.
  EXPECT_EQ(rowsOf(parseSecureEraseDiskTable(readFixture("disk_result_named_columns.txt"))),
            (std::vector<Row>{{"", "nvme0n1", "Success", "SN-AX0001"}, {"", "nvme1n1", "Failed", "SN-AX0002"}}));
  EXPECT_EQ(rowsOf(parseSecureEraseDiskTable(readFixture("disk_result_mixed.txt"))),
            (std::vector<Row>{{"", "/dev/sda", "Success", "S123"}, {"", "/dev/sdb", "Failed", "S456"}}));
  // The tool's own layout, with its header and without one.
  const std::string tool =
      "----- Disk Result -----\nNo | System | Disk | Status | SN\n1  | 10.0.0.5 | nvme0n1 | Success | SN-1\n-----\n";
  EXPECT_EQ(rowsOf(parseSecureEraseDiskTable(tool)), (std::vector<Row>{{"10.0.0.5", "nvme0n1", "Success", "SN-1"}}));
  EXPECT_EQ(rowsOf(parseSecureEraseDiskTable("--- Disk Result ---\n1 | 10.0.0.5 | nvme0n1 | Failed | SN-1\n")),
            (std::vector<Row>{{"10.0.0.5", "nvme0n1", "Failed", "SN-1"}}));
}

TEST(ShouldFabricateSuccess, Cases) {
  EXPECT_TRUE(shouldFabricateSuccess("Done.", ""));
  EXPECT_FALSE(shouldFabricateSuccess("Done with a Warning.", ""));
  EXPECT_FALSE(shouldFabricateSuccess("Done.", "step FAILED"));
  EXPECT_FALSE(shouldFabricateSuccess("ERROR seen", ""));
}

RunTextResponse run(bool ok, std::string output, std::string error = {}, std::vector<OperationError> errors = {}) {
  RunTextResponse r;
  r.ok = ok;
  r.output = std::move(output);
  r.error = std::move(error);
  r.errors = std::move(errors);
  return r;
}

TEST(ParseRunTargets, Cases) {
  const OperationError info{"97", "", "", "will reboot", "", "info", "", ""};
  const OperationError failing{"12", "", "", "BMC unreachable", "Check cable", "error", "", ""};
  struct Case {
    const char* name;
    std::string list, identity;
    bool single;
    RunTextResponse resp;
    std::vector<Card> want;
  };
  const std::vector<Case> cases = {
      {"targets found in the error text", "", "", false,
       run(false, "Run ended", "Status: BIOS is updated for 10.0.0.4"), {{"10.0.0.4", "success", "", ""}}},
      {"disk table with the identity", "", " 10.9.9.9 ", true,
       run(true, "----- Disk Result -----\n1 | sda | S1 | Success\n"), {{"10.9.9.9", "success", "", ""}}},
      {"disk table without any name", "", "", true, run(false, "--- Disk Result ---\n1 | sda | S1 | Failed\n"),
       {{"disk-erase", "error", "", ""}}},
      {"made-up success for a quiet run", kList, "1.1.1.1", true, run(true, "Done."),
       {{"10.0.0.1", "success", "", ""}}},
      {"no made-up success after a warning", "", "1.1.1.1", true, run(true, "Warning: fan speed"), {}},
      {"no made-up success for a failed run", "", "1.1.1.1", true, run(false, "Done."), {}},
      {"placeholder replaced by the identity", "", "10.2.2.2", false, run(true, "ExitCode = 0\n"),
       {{"10.2.2.2", "success", "", ""}}},
      {"failed single run takes the last real card", "", "localhost", true,
       run(false, "Status: X is updated for localhost\n", "", {failing, info}),
       {{"localhost", "error", "BMC unreachable", "Check cable"}}},
      {"failed single run with only info cards warns", "", "", true,
       run(false, "Status: X is updated for h1\n", "", {info}), {{"h1", "warning", "", ""}}},
      {"several targets are left as found", "", "", true,
       run(false, "Status: X is updated for h1\nStatus: X is updated for h2\n"),
       {{"h1", "success", "", ""}, {"h2", "success", "", ""}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cards(parseRunTargets(c.list, c.identity, c.single, c.resp)), c.want) << c.name;
  }
}

TEST(EnrichPreviewResponse, RedactsCommandAndReconcilesCards) {
  PreviewTextResponse resp;
  resp.preview = "--- TARGET: 10.0.0.6 ---\nStatus: FAILED\nError message: timeout\n";
  resp.errors = {{"1", "", "", "first", "", "error", "", ""}, {"2", "", "", "second", "", "error", "", ""}};
  enrichPreviewResponse("", {"-c", "RemoteUpdate", "-p", "pass word", "--bp=x"}, resp);
  EXPECT_EQ(resp.command, "-c RemoteUpdate -p **** --bp****");
  EXPECT_EQ(cards(resp.targets), (std::vector<Card>{{"10.0.0.6", "error", "timeout", ""}}));
  ASSERT_EQ(resp.errors.size(), 1u);
  EXPECT_EQ(resp.errors[0].message, "first");

  // Text-only form: the command text is redacted as it stands.
  PreviewTextResponse text;
  text.command = "-c LocalUpdate --op secret";
  enrichPreviewResponse("", text);
  EXPECT_EQ(text.command, "-c LocalUpdate --op ****");
}

TEST(EnrichPreviewResponse, ErrorTextIsParsedWhenThePreviewNamesNoTarget) {
  PreviewTextResponse resp;
  resp.preview = "Dry run";
  resp.error = "SUCCESS: 0\nFAILED: 3";
  enrichPreviewResponse(kList, {"-c", "RemoteUpdate"}, resp);
  EXPECT_EQ(cards(resp.targets), (std::vector<Card>{{"10.0.0.1", "error", "See multi-system log for details", ""},
                                                    {"10.0.0.2", "error", "See multi-system log for details", ""},
                                                    {"10.0.0.3", "error", "See multi-system log for details", ""}}));

  PreviewTextResponse onlyError;
  onlyError.error = "Status: X is updated for h9";
  enrichPreviewResponse("", {}, onlyError);
  EXPECT_EQ(cards(onlyError.targets), (std::vector<Card>{{"h9", "success", "", ""}}));
}

TEST(EnrichRunResponse, TargetsThenCards) {
  RunTextResponse resp = run(false, "ExitCode = 5\nError message: Please check log file: /x.log\n", "",
                             {{"5", "", "", "other", "", "error", "", ""},
                              {"GUI", "", "", "Please check log file: /x.log", "", "error", "", ""}});
  enrichRunResponse("", "10.0.0.1", true, resp);
  EXPECT_EQ(cards(resp.targets),
            (std::vector<Card>{{"10.0.0.1", "error", "Please check log file: /x.log", ""}}));
  ASSERT_EQ(resp.errors.size(), 1u);
  EXPECT_EQ(resp.errors[0].exitCode, "GUI");
}

}  // namespace
}  // namespace orvik::guiapp
