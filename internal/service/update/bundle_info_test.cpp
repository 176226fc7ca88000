#include "internal/service/update/bundle_info.h"

#include <gtest/gtest.h>

namespace orvik::update {
namespace {

using V = std::vector<std::string>;

TEST(BundleInfo, PPM) {
  const std::string out =
      "Orvik Service\nProduct PartModel Number:   PPM-A  \r\nProduct PartModel Number:\t\nProduct PartModel "
      "Number: PPM-B\nProduct PartModel Number: PPM-A\n";
  EXPECT_EQ(ParsePPM(out), "PPM-A");
  EXPECT_EQ(ParsePPMs(out), (V{"PPM-A", "PPM-B", "PPM-A"}));
  EXPECT_EQ(ParsePPM("no identity"), "");
  EXPECT_TRUE(ParsePPMs("").empty());
}

TEST(BundleInfo, ListingForms) {
  struct Case {
    const char* name;
    std::string output;
    V types;
    V ids;
    std::string message;
  };
  const Case cases[] = {
      {"numbered bundle and a type with an id note",
       "Bundles:\n 1. Bundle ID: B1\r\nBIOS (ID: 3):\n2.Bundle ID:  B2 \nBundle ID: B1\n", {"BIOS"},
       {"B1", "B2", "B1"}, ""},
      {"types keep their first place and notes other than ids",
       "BMC: 1.2\nBIOS:\nBMC (ID: 7): again\nNIC (port 2): x\nCPLD_1-A : y\nlower: no\nBundle ID: B\n",
       {"BMC", "BIOS", "NIC (port 2)", "CPLD_1-A"}, {"B"}, ""},
      {"two no-bundle lines are the message",
       "  No bundle information is available for: PPM-X  \nother\nNo bundle information is available for: "
       "PPM-Y\n",
       {}, {}, "No bundle information is available for: PPM-X\nNo bundle information is available for: PPM-Y"},
      {"no bundle and nothing known: the whole output", "  Something odd happened\n", {}, {},
       "Something odd happened"},
      {"types without a bundle still fail", "BIOS: 1\n", {"BIOS"}, {}, "BIOS: 1"},
      {"empty output is no failure", "", {}, {}, ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    auto r = BundleInfoFromOutput(tc.output);
    EXPECT_EQ(r.info.firmwareTypes, tc.types);
    EXPECT_EQ(r.info.bundleIds, tc.ids);
    EXPECT_EQ(r.message, tc.message);
  }
}

}  // namespace
}  // namespace orvik::update
