#include "internal/infra/cmdexec/output.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <random>
#include <string>
#include <vector>

namespace orvik::cmdexec {
namespace {

// Feeds `text` in the given pieces and returns what the filter let through.
std::string filterPieces(const std::vector<std::string>& pieces) {
  ColourCodeFilter f;
  std::string out;
  for (const auto& p : pieces) out += f.Feed(p);
  return out;
}

struct ColourCase {
  const char* name;
  std::string input;
  std::string want;
};

const std::vector<ColourCase> kColourCases = {
    {"plain", "hello\nworld\n", "hello\nworld\n"},
    {"colour codes removed", "a\x1B[32mgreen\x1B[0m b\x1B[1;31mred\x1B[0m\n", "agreen bred\n"},
    {"parameterless code stays", "x\x1B[m y\n", "x\x1B[m y\n"},
    // Another escape must not swallow the text up to the next "m".
    {"erase-line keeps text", "\x1B[Ksome text with m in it\x1B[0m\n", "\x1B[Ksome text with m in it\n"},
    {"escape without m keeps the rest", "\x1B[Kno colour after this at all\n", "\x1B[Kno colour after this at all\n"},
    {"escape not followed by bracket", "a\x1B(Bb\x1B" "c\n", "a\x1B(Bb\x1B" "c\n"},
    {"two escapes in a row", "\x1B\x1B[31mred\n", "\x1Bred\n"},
    {"over-long parameter run is text", "\x1B[" + std::string(80, '1') + "mX",
     "\x1B[" + std::string(80, '1') + "mX"},
    {"utf-8 untouched", "caf\xC3\xA9 \x1B[33m\xE2\x9C\x93\x1B[0m\n", "caf\xC3\xA9 \xE2\x9C\x93\n"},
};

TEST(ColourCodeFilter, RemovesColourCodesOnlyWhereverReadsAreCut) {
  for (const auto& c : kColourCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(filterPieces({c.input}), c.want);
    // Every cut into two reads, and bytes one by one, give the same text.
    for (size_t cut = 0; cut <= c.input.size(); ++cut) {
      EXPECT_EQ(filterPieces({c.input.substr(0, cut), c.input.substr(cut)}), c.want) << "cut at " << cut;
    }
    std::vector<std::string> bytes;
    for (char ch : c.input) bytes.emplace_back(1, ch);
    EXPECT_EQ(filterPieces(bytes), c.want);
  }
}

TEST(ColourCodeFilter, HoldsBackACutCodeAndNeverShowsIt) {
  ColourCodeFilter f;
  EXPECT_EQ(f.Feed("before \x1B[3"), "before ");
  EXPECT_EQ(f.Pending(), "\x1B[3");
  EXPECT_EQ(f.Feed("2mgreen"), "green");
  EXPECT_EQ(f.Pending(), "");
  // A held-back fragment that turns out not to be a colour code comes back as text.
  EXPECT_EQ(f.Feed("x\x1B["), "x");
  EXPECT_EQ(f.Feed("K rest"), "\x1B[K rest");
}

// The reference: the prompt pattern applied to the whole output after every append.
std::string referenceAppend(const std::vector<std::string>& pieces) {
  static const RE2 kPrompt("Press ENTER.+[\r\n]+");
  std::string all;
  for (const auto& p : pieces) {
    all += p;
    RE2::GlobalReplace(&all, kPrompt, std::string(CommandOutput::kPromptNotice));
  }
  return all;
}

std::string incrementalAppend(const std::vector<std::string>& pieces) {
  CommandOutput out;
  for (const auto& p : pieces) out.Append(p);
  return out.Text();
}

const std::vector<std::string> kPromptInputs = {
    "no prompt here\n",
    "Updating...\nPress ENTER to continue\nnext line\n",
    "Press ENTER to continue\r\n\r\nafter\n",
    "Press ENTER\nnot a match: nothing between ENTER and the line end\n",
    "Press ENTER\r\nmatch: the CR counts as the character\n",
    "x Press ENTER y\rprogress\r more\n",
    "Press ENTER a\rPress ENTER b\n\n\rtail",
    "Press ENTER waiting for its line end",
    "Press ENTERPress ENTER z\n",
    "Press ENTER \r\r\r",
    "a\nPress ENTER 1\nb\nPress ENTER 2\r\nc",
    "Press ENTER\r",
};

TEST(CommandOutput, PromptReplacementMatchesWholeOutputPattern) {
  std::mt19937 rng(12345);
  for (const auto& in : kPromptInputs) {
    SCOPED_TRACE(in);
    EXPECT_EQ(incrementalAppend({in}), referenceAppend({in}));
    for (size_t cut = 0; cut <= in.size(); ++cut) {
      std::vector<std::string> pieces = {in.substr(0, cut), in.substr(cut)};
      EXPECT_EQ(incrementalAppend(pieces), referenceAppend(pieces)) << "cut at " << cut;
    }
    for (int round = 0; round < 50; ++round) {
      std::vector<std::string> pieces;
      for (size_t i = 0; i < in.size();) {
        size_t n = 1 + rng() % 4;
        pieces.push_back(in.substr(i, n));
        i += n;
      }
      EXPECT_EQ(incrementalAppend(pieces), referenceAppend(pieces));
    }
  }
}

TEST(CommandOutput, PromptShownUnchangedUntilItsLineEnds) {
  CommandOutput out;
  out.Append("Working\nPress ENTER to exit");
  EXPECT_EQ(out.Text(), "Working\nPress ENTER to exit");
  out.Append("\n");
  EXPECT_EQ(out.Text(), "Working\n" + std::string(CommandOutput::kPromptNotice));
  out.Append("Done\n");
  EXPECT_EQ(out.Text(), "Working\n" + std::string(CommandOutput::kPromptNotice) + "Done\n");
}

TEST(CommandOutput, RawPiecesAreCleanedBeforeThePromptIsSought) {
  CommandOutput out;
  ColourCodeFilter colours;
  out.AppendRaw("ok\nPress \x1B[1mENTER\x1B[0m now\x1B[3", colours);
  EXPECT_EQ(out.Text(), "ok\nPress ENTER now");
  out.AppendRaw("1m\r\nnext", colours);
  EXPECT_EQ(out.Text(), "ok\n" + std::string(CommandOutput::kPromptNotice) + "next");
  EXPECT_EQ(out.Take(), "ok\n" + std::string(CommandOutput::kPromptNotice) + "next");
  EXPECT_EQ(out.Text(), "");
  out.AppendRaw("again\n", colours);
  EXPECT_EQ(out.Text(), "again\n");
}

}  // namespace
}  // namespace orvik::cmdexec
