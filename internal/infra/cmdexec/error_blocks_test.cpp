#include "internal/infra/cmdexec/error_blocks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "internal/infra/base/strings.h"

namespace orvik::cmdexec {

void PrintTo(const ErrorInfo& e, std::ostream* os) {
  *os << "{exit=" << e.ExitCode << " desc=" << e.Description << " code=" << e.ProgramErrorCode
      << " msg=" << e.ErrorMessage << " instr=" << e.Instruction << " sev=" << e.Severity << "}";
}

namespace {

std::string fixturePath(const std::string& name) { return std::string(ORVIK_FIXTURES) + "/" + name; }

std::string readFixture(const std::string& name) {
  std::ifstream in(fixturePath(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string toCrlf(const std::string& s) { return str::ReplaceAll(s, "\n", "\r\n"); }

TEST(ParseErrorInfo, WrappedDescriptionAndIndentedItems) {
  auto got = ParseErrorInfo(readFixture("error_block_wrapped.txt"), "");
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->size(), 1u);
  const ErrorInfo want{"12", "Cannot connect to the BMC.", "100.2",
                       "Connection refused\nTimeout after 30 seconds", "Check the network.", "error"};
  EXPECT_EQ((*got)[0], want);
}

TEST(ParseErrorInfo, CrlfGivesTheSameRecords) {
  for (const char* name : {"error_block_wrapped.txt", "error_block_chained.txt",
                           "error_block_critical_warning.txt", "error_block_two_blocks.txt"}) {
    std::string text = readFixture(name);
    EXPECT_EQ(ParseErrorInfo(toCrlf(text), ""), ParseErrorInfo(text, "")) << name;
  }
}

TEST(ParseErrorInfo, CriticalWarningBannerMakesAWarning) {
  auto got = ParseErrorInfo(readFixture("error_block_critical_warning.txt"), "");
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ((*got)[0].Severity, "warning");
  EXPECT_EQ((*got)[0].ErrorMessage, "Reboot required");
  EXPECT_EQ((*got)[0].Instruction, "Reboot the system\nto finish the update");
}

TEST(ParseErrorInfo, BannerFurtherThan400BytesIsNotSeen) {
  std::string text = "CRITICAL WARNING\n" + std::string(400, 'x') + "\nExitCode = 1\n";
  auto got = ParseErrorInfo(text, "");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ((*got)[0].Severity, "error");
  // The window reaches back into the previous block.
  text = "ExitCode = 1\nError message: CRITICAL WARNING ahead\nExitCode = 2\n";
  got = ParseErrorInfo(text, "");
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0].Severity, "error");
  EXPECT_EQ((*got)[1].Severity, "warning");
  // The warning banner of the first block does not reach the second block.
  text = "!! CRITICAL WARNING !!\nExitCode = 254\nDescription = pending\n\n** ERROR **\nExitCode = 5\n";
  got = ParseErrorInfo(text, "");
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0].Severity, "warning");
  EXPECT_EQ((*got)[1].Severity, "error");
  EXPECT_EQ(severityBefore(text, text.find("ExitCode = 5")), "warning");  // the bare window does
}

TEST(ParseErrorInfo, ChainedErrorsFollowThePrimary) {
  auto got = ParseErrorInfo(readFixture("error_block_chained.txt"), "");
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->size(), 3u);
  EXPECT_EQ((*got)[0], (ErrorInfo{"7", "Update failed", "300.1", "Main step failed", "", "error"}));
  EXPECT_EQ((*got)[1], (ErrorInfo{"", "", "200.5", "Sub-step failed", "", "error"}));
  EXPECT_EQ((*got)[2], (ErrorInfo{"", "", "200.6", "", "Retry later", "error"}));
}

TEST(ParseErrorInfo, ChainWithoutCodeOrMessageIsDropped) {
  auto chains = parseChainErrors("Program Error Code(1) = \nInstruction: only this\n");
  EXPECT_TRUE(chains.empty());
}

TEST(ParseErrorInfo, TwoBlocksAreParsedApart) {
  auto got = ParseErrorInfo(readFixture("error_block_two_blocks.txt"), "");
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0], (ErrorInfo{"3", "First failure", "10.1", "first", "", "error"}));
  EXPECT_EQ((*got)[1], (ErrorInfo{"4", "Second failure", "10.2", "second", "", "error"}));
}

TEST(ParseErrorInfo, NoBlockIsAbsent) {
  EXPECT_FALSE(ParseErrorInfo("", "").has_value());
  EXPECT_FALSE(ParseErrorInfo("Description = looks like an error\nError message: x\n", "").has_value());
}

TEST(ExtractLabeledSection, Cases) {
  struct Case {
    const char* name;
    const char* text;
    const char* label;
    const char* want;
  };
  const Case cases[] = {
      {"same line wins over indented lines", "Error message:  inline text \n        item one\n",
       "Error message", "inline text"},
      {"label as the last line", "ExitCode = 1\nError message:", "Error message", ""},
      {"label as the last line with a line end", "Error message:\n", "Error message", ""},
      {"items end at an empty line", "Error message:\n        a\n        b\n\n        c\n",
       "Error message", "a\nb"},
      {"items end at the instruction", "Error message:\n        a\nInstruction: do it\n", "Error message",
       "a"},
      {"empty section before the instruction", "Error message:\nInstruction: do it\n", "Error message",
       ""},
      {"items end at a chained code", "Error message:\n        a\nProgram Error Code(1) = 2.1\n",
       "Error message", "a"},
      {"items end at a bare code label", "Instruction:\n        a\nProgram Error Code\n        b\n",
       "Instruction", "a"},
      {"tab after the colon", "Instruction:\t\n        step\n", "Instruction", "step"},
      {"missing label", "nothing here", "Instruction", ""},
      {"first occurrence counts", "Instruction: one\nInstruction: two\n", "Instruction", "one"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extractLabeledSection(c.text, c.label), c.want) << c.name;
  }
}

TEST(ExtractDescription, Cases) {
  struct Case {
    const char* name;
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"wrapped over lines", "Description = Cannot\n    connect\n\n  now\nProgram Error Code = 1",
       "Cannot connect now"},
      {"label inside the line does not end it", "Description = see Instruction: below\nInstruction: x",
       "see Instruction: below"},
      {"ends at error handle code", "Description = a\nError Handle Code = 5\n", "a"},
      {"ends at remote exit code", "Description = a\nRemote Exit Code = 5\n", "a"},
      {"ends at error message", "Description = a\n  b\nError message: m\n", "a b"},
      {"runs to the end", "Description =   tail  ", "tail"},
      {"absent", "ExitCode = 1", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extractDescription(c.text), c.want) << c.name;
  }
}

TEST(UnwrapIndentedSection, Cases) {
  struct Case {
    const char* name;
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"eight-blank item continued by four blanks", "        first part\n    second part", "first part second part"},
      {"two items", "        a\n        b", "a\nb"},
      {"unindented lines are items", "a\nb", "a\nb"},
      {"four blanks without an item start one", "    a\n    b", "a b"},
      {"seven blanks continue", "        a\n       b", "a b"},
      {"blank lines are skipped", "        a\n   \n        b", "a\nb"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unwrapIndentedSection(c.text), c.want) << c.name;
  }
}

TEST(ParseErrorInfo, MultiSystemLog) {
  struct Case {
    const char* file;
    bool present;
    const char* description;
  };
  const Case cases[] = {
      {"multi_log_partial.log", true, "Multi-system command partially failed (2 succeeded, 1 failed)"},
      {"multi_log_all_failed.log", true, "Multi-system command failed on all systems"},
      {"multi_log_counts_clean.log", true, ""},
      {"multi_log_no_counts.log", true, "Multi-system command completed with issues"},
      {"multi_log_clean.log", false, ""},
  };
  for (const auto& c : cases) {
    std::string path = fixturePath(c.file);
    auto got = ParseErrorInfo("", path + "\r\n");
    ASSERT_EQ(got.has_value(), c.present) << c.file;
    if (!c.present) continue;
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ((*got)[0], (ErrorInfo{"GUI", c.description, "GUI", "Please check log file: " + path, "", "error"}))
        << c.file;
  }
}

TEST(ParseErrorInfo, UnreadableMultiSystemLog) {
  auto got = ParseErrorInfo("", fixturePath("no_such_log.log"));
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ((*got)[0].ExitCode, "GUI");
  EXPECT_EQ((*got)[0].ProgramErrorCode, "GUI");
  EXPECT_EQ((*got)[0].Severity, "error");
  EXPECT_EQ((*got)[0].Description, "Error at GUI level");
  EXPECT_EQ((*got)[0].ErrorMessage, "Failed to read log of multiple system command:\nNo such file or directory");
  got = ParseErrorInfo("", ORVIK_FIXTURES);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ((*got)[0].ErrorMessage, "Failed to read log of multiple system command:\nIs a directory");
  // The tool's output names the log: a device or a pipe there neither fills the
  // memory nor holds the run.
  const std::string fifo = ::testing::TempDir() + "/multi-" + std::to_string(::getpid()) + ".log";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& odd : {std::string("/dev/zero"), fifo}) {
    got = ParseErrorInfo("", odd);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ((*got)[0].ErrorMessage, "Failed to read log of multiple system command:\nnot a regular file") << odd;
  }
  ::unlink(fifo.c_str());
}

}  // namespace
}  // namespace orvik::cmdexec
