#pragma once
// Single values read from the tool's RC file, for services that need one or two
// settings and do not want the editor's full tree.

#include <cstdint>
#include <string>
#include <vector>

#include "internal/infra/base/result.h"

namespace orvik::model {

// One element RepositoryCfg>Source>Option. The password is deliberately not read.
struct OptionStruct {
  int64_t ID = 0;
  std::string Name;
  std::vector<std::string> URL;
  std::vector<std::string> MirrorPath;  // children FilePath
  std::vector<std::string> User;        // children Username
  std::vector<std::string> Service;
};

struct RepoRCStruct {
  std::vector<OptionStruct> RepoSourceOption;  // in document order
};

// The repository source the tool uses when RepositorySourceId is empty: 2, the mirror file.
constexpr int64_t kDefaultRepoSource = 2;

struct OrvikServiceRCStruct : RepoRCStruct {
  std::string RCType;      // the root's xmlns attribute
  // CommandCfg>UpdateCommon>RepositorySourceId. Empty or absent reads as the
  // tool's documented default, the mirror file.
  int64_t RepoSource = kDefaultRepoSource;
};

// Reads an RC file. Fails with "Error reading xml file(<path>): \n<system error>"
// when the file cannot be read, and "Error unmarshalling xml file(<path>): \n<reason>"
// when it is not well-formed XML, its root is not OrvikServiceConfig, or an
// integer field holds something else than a decimal integer.
Result<OrvikServiceRCStruct> ReadRcStructFromFile(const std::string& path);
Result<RepoRCStruct> ReadRepoRcFromFile(const std::string& path);

// The same decoding applied to text already in memory; errors carry only the
// decoder's reason.
Result<OrvikServiceRCStruct> ParseRcStruct(const std::string& xml);

}  // namespace orvik::model
