#pragma once
// The system and blade lists of a list update, seen from the update screens: a
// check of a list before its dry run, and the list of only the systems that
// failed, written beside the original for a retry.

#include <string>
#include <vector>

#include "desktop/guiapp/records.h"

namespace orvik::guiapp {

struct UpdateListCheckRequest {
  std::string path;
  std::vector<std::string> fields;  // the columns of the list (the list editor's names)
};
void from_json(const json& j, UpdateListCheckRequest& v);

struct UpdateListCheckResponse {
  bool ok = false;
  std::string path;  // absolute
  size_t systems = 0;
  std::string error;
};
void to_json(json& j, const UpdateListCheckResponse& v);

struct RetryListRequest {
  std::string path;                  // the list of the run
  std::vector<std::string> targets;  // the systems to keep
  std::vector<std::string> fields;   // the columns of the list (the list editor's names)
};
void from_json(const json& j, RetryListRequest& v);

struct RetryListResponse {
  bool ok = false;
  std::string path;  // the new list
  size_t systems = 0;
  std::string error;
};
void to_json(json& j, const RetryListResponse& v);

// The lines of `text` that name one of `targets` in an address column of `fields`
// (the BMC or the OS address: the tool names a system by either, depending on the
// interface), each as it stands (columns and credentials unchanged), with a line
// feed. Addresses compare without regard to case (IPv6).
std::string retryListText(const std::string& text, const std::vector<std::string>& targets,
                          const std::vector<std::string>& fields, size_t& kept);

// "<list>.retry-<YYYYMMDD-HHMMSS>.txt" for a time in seconds since the epoch (UTC),
// with "-<n>" before ".txt" for n > 1.
std::string retryListName(const std::string& listPath, long long epochSeconds, int n);

}  // namespace orvik::guiapp
