#pragma once
// The run history's database: one SQLite file per user that every process of the
// user (the window, a browser host) reads and writes at once. Each record is kept
// whole as its JSON, so fields added to a record later need no migration, and is
// indexed by its targets and disks so that "when was this disk erased" is a query.
// Nothing is rotated away: records go only when the user deletes them.

#include <sqlite3.h>

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/guiapp/history/run_history.h"
#include "internal/infra/base/result.h"

namespace orvik::guiapp {

// A search of the history; blank members match everything. Times are UTC in the
// records' own form (2026-12-18T00:41:07Z) and bound the start of a run, both ends
// included. System and serial number match whole values, ignoring case.
struct RunFilter {
  std::string operation;
  std::string result;
  std::string startedFrom;
  std::string startedTo;
  std::string system;        // a target card's address or the system of a disk
  std::string serialNumber;  // a disk's
  size_t limit = 0;          // 0: every match
};

struct RunPage {
  std::vector<RunRecord> records;  // newest first
  size_t total = 0;                // matches without the limit
};

class RunHistoryStore {
 public:
  static constexpr const char* kDatabaseName = "history.sqlite3";
  // The JSON-lines files of earlier versions, imported once and then renamed with
  // kImportedSuffix (never deleted).
  static constexpr const char* kLegacyName = "history.jsonl";
  static constexpr const char* kLegacyRotatedName = "history.1.jsonl";
  static constexpr const char* kImportedSuffix = ".imported";
  static constexpr int kSchemaVersion = 1;
  // How long a writer waits for another process's transaction.
  static constexpr int kBusyTimeoutMs = 15000;

  explicit RunHistoryStore(std::string dir);
  ~RunHistoryStore();
  RunHistoryStore(const RunHistoryStore&) = delete;
  RunHistoryStore& operator=(const RunHistoryStore&) = delete;

  // One run, in one transaction: a crash leaves the run whole or absent.
  MaybeError Append(const RunRecord& record);
  // Many runs in one transaction; a record whose id is already there is skipped.
  // Answers how many were added.
  Result<size_t> Insert(const std::vector<RunRecord>& records);
  Result<RunPage> Search(const RunFilter& filter);
  Result<std::optional<RunRecord>> Get(const std::string& id);
  // Removes the runs that started before `utc`; answers how many.
  Result<size_t> DeleteStartedBefore(const std::string& utc);

  const std::string& dir() const { return dir_; }
  std::string path() const { return dir_ + "/" + kDatabaseName; }

 private:
  MaybeError openLocked();
  MaybeError migrateLocked();
  MaybeError importLegacyLocked();
  Result<size_t> insertLocked(const std::vector<RunRecord>& records, bool skipKnown);

  std::string dir_;
  std::mutex mu_;
  sqlite3* db_ = nullptr;  // opened on first use, guarded by mu_
};

// "2026-12-18" (the whole day: its first second, or with endOfDay its last) or
// "2026-12-18T00:41:07Z" as a bound of a run's start; an error names the text.
Result<std::string> ParseRunTimeBound(const std::string& text, bool endOfDay);

}  // namespace orvik::guiapp
