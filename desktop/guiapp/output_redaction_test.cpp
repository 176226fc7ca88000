#include "desktop/guiapp/output_redaction.h"

#include <gtest/gtest.h>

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
  for (size_t chunk : {1u, 7u, 100u}) {
    SCOPED_TRACE(chunk);
    ExecutedCommandRedactor r;
    for (size_t n = chunk;; n += chunk) {
      const std::string raw = kOutput.substr(0, std::min(n, kOutput.size()));
      EXPECT_EQ(r.Apply(raw), RedactExecutedCommandLines(raw)) << "after " << raw.size() << " bytes";
      if (n >= kOutput.size()) break;
    }
    const std::string& all = r.Apply(kOutput);
    EXPECT_EQ(all.find("s3cret"), std::string::npos);
    EXPECT_EQ(all.find("os-pw"), std::string::npos);
    EXPECT_EQ(all.find("back-pw"), std::string::npos);
    EXPECT_NE(all.find("[BIOS] 100%"), std::string::npos);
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
}

}  // namespace
}  // namespace orvik::guiapp
