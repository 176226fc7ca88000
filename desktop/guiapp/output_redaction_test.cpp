#include "desktop/guiapp/output_redaction.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "desktop/guiapp/failure.h"

namespace orvik::guiapp {
namespace {

const std::string kOutput =
    "Checking BIOS\n"
    "Executed command: ridorivo -c LocalUpdate --no_banner --force_init -I Redfish_HI -u admin -p s3cret\n"
    "  [BIOS] 50%\r  [BIOS] 100%\n"
    "Executed command: ridorivo -c RemoteUpdate --oi 10.0.0.1 --op os-pw --bp=back-pw\n"
    "done";

TEST(ExecutedCommandRedactor, GrowingOutputEqualsRedactingTheWhole) {
  const std::string shapes[] = {
      kOutput,
      // A carriage return inside an echoed command line: the value after it is
      // still the password, whatever the read boundary.
      "Executed command: ridorivo -c RemoteUpdate -i 10.0.0.1 -p\rs3cret\n[BIOS] 5%\r[BIOS] 9%\r",
      "x\nExecuted command: ridorivo -c X -p\r\rs3cret -u admin\r\n",
      // A long unfinished line before and after an echoed command.
      "Executed command: a -p s3cret\n" + std::string(300, '.') + "Executed command: b --op s3cret" +
          std::string(50, '\r'),
      // An echoed command line that goes on: words masked as they end, a value
      // spread over several words, glued values, a bare option at the end.
      "Executed command: r -c X -u -p -p s3cret and more words -i 1 --bp=s3cretB --op\rs3cretC d\r[BMC] 1%\r"
      "[BMC] 2%\r-P",
      "Executed command: r -u a\r[1%]\r[2%]\r[3%] --old_password s3c1 s3c2 --new_password=s3cN -P",
      "Executed command:-ps3cret\tx  -p",
      "Executed command: plain words only\r\r  \r",
      // A password holding " -": the mask ends at the next option the tool knows.
      "Executed command: r -c X -p s3cA -s3cB -x -i 1.2.3.4 --bp s3cC --s3cD\r--list\n",
      // A prompt the runner has not yet replaced, and a marker right behind it.
      "Executed command: a -p s3cret\nPress ENTER to go onExecuted command: c --bp s3cret\n",
  };
  for (const auto& output : shapes) {
    for (size_t chunk : {1u, 7u, 100u}) {
      SCOPED_TRACE(testing::Message() << "chunk " << chunk << " of " << output);
      ExecutedCommandRedactor r;
      for (size_t n = chunk;; n += chunk) {
        const std::string raw = output.substr(0, std::min(n, output.size()));
        const std::string& got = r.Apply(raw);
        ASSERT_EQ(got, RedactExecutedCommandLines(raw)) << "after " << raw.size() << " bytes";
        ASSERT_EQ(got.find("s3c"), std::string::npos) << "after " << raw.size() << " bytes";
        if (n >= output.size()) break;
      }
    }
  }
  ExecutedCommandRedactor r;
  const std::string& all = r.Apply(kOutput);
  EXPECT_EQ(all.find("s3cret"), std::string::npos);
  EXPECT_EQ(all.find("os-pw"), std::string::npos);
  EXPECT_EQ(all.find("back-pw"), std::string::npos);
  EXPECT_NE(all.find("[BIOS] 100%"), std::string::npos);
}

TEST(ExecutedCommandRedactor, AnyOutputAndAnyReadBoundariesGiveTheWholeTextResult) {
  // Outputs made of the pieces that matter to the redaction, read in pieces of
  // random length: a fixed seed keeps every run the same.
  const std::string pieces[] = {"Executed command:", " ", "\r", "\n", "-p", "--bp", "--op=", "-P", "-", "x",
                                "s3", "-px", "\t", "Press ENTER", "Executed comm", "-i", "--list"};
  std::mt19937 rng(20261218);
  for (int round = 0; round < 300; ++round) {
    std::string output;
    const int n = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) output += pieces[rng() % std::size(pieces)];
    ExecutedCommandRedactor r;
    for (size_t at = 0; at < output.size();) {
      at = std::min(output.size(), at + 1 + rng() % 9);
      const std::string raw = output.substr(0, at);
      ASSERT_EQ(r.Apply(raw), RedactExecutedCommandLines(raw)) << "round " << round << ", " << at << " bytes of "
                                                                << testing::PrintToString(output);
    }
  }
}

TEST(ExecutedCommandRedactor, OutputWithoutEchoedCommandIsPassedOnWithoutACopy) {
  ExecutedCommandRedactor r;
  std::string raw = "Checking BIOS\n  [BIOS] 50%\r";
  EXPECT_EQ(&r.Apply(raw), &raw);
  raw += "  [BIOS] 100%\nExecuted comm";  // a marker cut by the read
  EXPECT_EQ(&r.Apply(raw), &raw);
  raw += "and: ridorivo -c LocalUpdate -p s3cret\n";
  EXPECT_EQ(r.Apply(raw), RedactExecutedCommandLines(raw));
  EXPECT_EQ(r.Apply(raw).find("s3cret"), std::string::npos);
}

TEST(ExecutedCommandRedactor, RewrittenOutputIsRedactedAfresh) {
  {
    // Rewritten before any echoed command was seen: the new text is read whole.
    ExecutedCommandRedactor r;
    r.Apply("Press ENTER to go on and on and on\nplain\n");
    const std::string rewritten = "Executed command: ridorivo -c X -p one\nplain\n";
    EXPECT_EQ(r.Apply(rewritten), RedactExecutedCommandLines(rewritten));
  }
  ExecutedCommandRedactor r;
  r.Apply("Press ENTER to go on\nExecuted command: ridorivo -c X -p one\n");
  const std::string rewritten = "Please wait until done.\nExecuted command: ridorivo -c X -p two\nmore\n";
  EXPECT_EQ(r.Apply(rewritten), RedactExecutedCommandLines(rewritten));
  EXPECT_EQ(r.Apply(""), "");

  // A prompt line that grew for a while, replaced by the notice once it ended.
  ExecutedCommandRedactor p;
  std::string raw = "Executed command: a -p one\nPress ENTER to stop";
  for (int i = 0; i < 40; ++i) {
    raw += '.';
    ASSERT_EQ(p.Apply(raw), RedactExecutedCommandLines(raw));
  }
  const std::string replaced =
      "Executed command: a -p one\nPlease wait until multi-system command finished. Or check the log file for "
      "current progress.\nExecuted command: b --bp two";
  EXPECT_EQ(p.Apply(replaced), RedactExecutedCommandLines(replaced));
  EXPECT_EQ(p.Apply(replaced).find("two"), std::string::npos);
}

TEST(StreamedToolOutputRedactor, KnownSecretsGoFirstSoAPasswordWithAnOptionInItIsHiddenWhole) {
  // After the echoed line is masked the password is no longer whole, so the
  // scrubber must see the raw text; its second half here even looks like an option.
  const std::string secret = "s3cA --ppm s3cB";
  const SecretScrubber scrub({secret});
  const std::string output = "go\nExecuted command: r -c X -u admin -p " + secret + " -i 1.2.3.4\n" +
                             "Error: login as admin with " + secret + " refused\r\nend";
  const std::string want =
      "go\nExecuted command: r -c X -u admin -p **** -i 1.2.3.4\nError: login as admin with **** refused\r\nend";
  EXPECT_EQ(RedactToolOutput(output, &scrub), want);
  for (size_t chunk : {1u, 5u, 64u}) {
    StreamedToolOutputRedactor r(&scrub);
    std::string got;
    for (size_t n = chunk;; n += chunk) {
      got = r.Apply(output.substr(0, std::min(n, output.size())));
      ASSERT_EQ(got.find("s3c"), std::string::npos) << "chunk " << chunk << ": " << got;
      if (n >= output.size()) break;
    }
    EXPECT_EQ(got, want) << "chunk " << chunk;
  }
  // Errors the tool reported are scrubbed before their echoed lines are masked.
  cmdexec::CommandResult failed;
  failed.Detail.push_back({"7", "Rejected", "7.1", "Executed command: r -p " + secret + " -i 1", "", ""});
  const auto scrubbed = scrub.Apply(cmdexec::OptResult(failed));
  EXPECT_EQ(scrubbed->Detail[0].ErrorMessage, "Executed command: r -p **** -i 1");
  EXPECT_EQ(SecretScrubber::ForArgs({"-c", "X", "-u", "-p", "-p", secret, "--bp=s3cB2", "--op"})
                .Apply("-p " + secret + " s3cB2"),
            "-p **** ****");
}

TEST(SecretScrubber, MasksKnownSecretsEverywhereTheyAreShown) {
  SecretScrubber s({"Sup3rSecret", "abc", "", "Sup3r"});
  EXPECT_EQ(s.Apply("login Sup3rSecret / Sup3r / abc"), "login **** / **** / abc");
  // The start of a secret at the end of a growing output waits for the next read.
  EXPECT_EQ(s.ApplyPartial("password: Sup3rSe"), "password: ");
  EXPECT_EQ(s.ApplyPartial("password: Sup3rSecret\n"), "password: ****\n");
  EXPECT_EQ(s.ApplyPartial("ends with S"), "ends with ");
  EXPECT_EQ(s.ApplyPartial("plain"), "plain");

  std::vector<OperationError> cards(1);
  cards[0].message = "bad password Sup3rSecret";
  cards[0].instruction = "retry without Sup3rSecret";
  s.Scrub(cards);
  EXPECT_EQ(cards[0].message, "bad password ****");
  EXPECT_EQ(cards[0].instruction, "retry without ****");

  auto shared = std::make_shared<LogDetails>();
  shared->errors = {"[ERROR] login Sup3rSecret refused"};
  std::vector<TargetOutcome> targets(1);
  targets[0].message = "Sup3rSecret";
  targets[0].logDetails = shared;
  s.Scrub(targets);
  EXPECT_EQ(targets[0].message, "****");
  EXPECT_EQ(targets[0].logDetails->errors, (std::vector<std::string>{"[ERROR] login **** refused"}));
  EXPECT_EQ(shared->errors, (std::vector<std::string>{"[ERROR] login Sup3rSecret refused"}));  // a copy was changed

  // The streaming form gives what the whole-text form gives, read by read.
  StreamingSecretScrubber stream(s);
  const std::string full = "a\nlogin Sup3rSecret ok\nSup3";
  for (size_t n = 0; n <= full.size(); ++n) {
    EXPECT_EQ(stream.Apply(full.substr(0, n)), s.ApplyPartial(full.substr(0, n))) << n;
  }
  EXPECT_EQ(stream.Apply("rewritten Sup3rSecret\n"), "rewritten ****\n");

  SecretScrubber none({"", "xy"});
  EXPECT_EQ(none.ApplyPartial("x"), "x");
}

TEST(StreamingSecretScrubber, CarriageReturnsEndPiecesAndNothingLeaks) {
  SecretScrubber s({"Sup3rSecret"});
  std::string full = "login Sup3rSecret\r";
  for (int i = 0; i < 50; ++i) full += "[BIOS] " + std::to_string(i) + "%\r";
  full += "again Sup3rSecret";
  for (size_t chunk : {1u, 5u}) {
    StreamingSecretScrubber stream(s);
    for (size_t n = 0;; n += chunk) {
      const std::string prefix = full.substr(0, std::min(n, full.size()));
      const std::string& got = stream.Apply(prefix);
      ASSERT_EQ(got, s.ApplyPartial(prefix)) << n;
      ASSERT_EQ(got.find("Sup3rS"), std::string::npos) << n;
      if (n >= full.size()) break;
    }
  }
  // A secret that holds a carriage return is never cut there.
  SecretScrubber odd({"ab\rcd"});
  StreamingSecretScrubber stream(odd);
  stream.Apply("x ab\r");
  EXPECT_EQ(stream.Apply("x ab\rcd y"), "x **** y");
}

}  // namespace
}  // namespace orvik::guiapp
