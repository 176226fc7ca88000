#include "desktop/guiapp/history/run_history_store.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <thread>

#include "desktop/guiapp/history/history_import.h"
#include "internal/infra/base/json_util.h"
#include "internal/infra/base/strings.h"
#include "internal/infra/fileio/fileio.h"

namespace orvik::guiapp {

namespace {

// Each step takes the schema from the version before it to its own number (its
// index + 1); a database is never taken back. A record's JSON lives apart from the
// narrow row that searches scan.
const char* const kMigrations[] = {
    R"(
CREATE TABLE runs (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  operation TEXT NOT NULL,
  result TEXT NOT NULL,
  started_at TEXT NOT NULL,
  ended_at TEXT NOT NULL
);
CREATE INDEX runs_ended ON runs(ended_at);
CREATE INDEX runs_started ON runs(started_at);
CREATE INDEX runs_operation ON runs(operation, ended_at);
CREATE INDEX runs_result ON runs(result, ended_at);
CREATE TABLE run_records (
  seq INTEGER PRIMARY KEY REFERENCES runs(seq) ON DELETE CASCADE,
  record TEXT NOT NULL
);
CREATE TABLE run_targets (
  run_seq INTEGER NOT NULL REFERENCES runs(seq) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  target_id TEXT NOT NULL COLLATE NOCASE,
  severity TEXT NOT NULL,
  PRIMARY KEY (run_seq, position)
) WITHOUT ROWID;
CREATE INDEX run_targets_target ON run_targets(target_id);
CREATE TABLE run_disks (
  run_seq INTEGER NOT NULL REFERENCES runs(seq) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  system TEXT NOT NULL COLLATE NOCASE,
  disk_name TEXT NOT NULL,
  serial_number TEXT NOT NULL COLLATE NOCASE,
  result TEXT NOT NULL,
  PRIMARY KEY (run_seq, position)
) WITHOUT ROWID;
CREATE INDEX run_disks_serial ON run_disks(serial_number);
CREATE INDEX run_disks_system ON run_disks(system);
)",
};
static_assert(std::size(kMigrations) == RunHistoryStore::kSchemaVersion);

std::string sysError(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

std::string dbError(sqlite3* db, const std::string& what) {
  return "run history database: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// Creates `dir` and its missing parents as private folders; the history's own
// folder is made private even when it was there before.
MaybeError makePrivateDirs(const std::string& dir) {
  std::string path;
  for (const auto& part : str::Split(dir, "/")) {
    if (part.empty()) continue;
    path += "/" + part;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return Error{sysError("create folder", path, errno)};
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return Error{sysError("examine", dir, errno)};
  if (!S_ISDIR(st.st_mode)) return Error{dir + " is not a folder"};
  if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid() && ::chmod(dir.c_str(), 0700) != 0) {
    return Error{sysError("make private", dir, errno)};
  }
  return std::nullopt;
}

// SQLite gives its -wal and -shm files the mode of the database file, so the
// database is made here, private, before SQLite opens it.
MaybeError makePrivateFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return Error{sysError("open", path, errno)};
  struct stat st {};
  MaybeError bad;
  if (::fstat(fd, &st) != 0) {
    bad = Error{sysError("examine", path, errno)};
  } else if (!S_ISREG(st.st_mode)) {
    bad = Error{path + " is not a regular file"};
  } else if ((st.st_mode & 07777) != 0600 && ::fchmod(fd, 0600) != 0) {
    bad = Error{sysError("make private", path, errno)};
  }
  ::close(fd);
  return bad;
}

// A prepared statement that finalizes itself.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) : db_(db) { rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  bool ok() const { return rc_ == SQLITE_OK; }
  Stmt& bind(int i, const std::string& v) {
    sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& bind(int i, sqlite3_int64 v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return sqlite3_step(st_); }
  void reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  std::string text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st_, col))) : std::string();
  }
  sqlite3_int64 integer(int col) const { return sqlite3_column_int64(st_, col); }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

MaybeError exec(sqlite3* db, const char* sql, const char* what) {
  char* msg = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return std::nullopt;
  std::string text = msg ? msg : sqlite3_errmsg(db);
  sqlite3_free(msg);
  return Error{std::string("run history database: ") + what + ": " + text};
}

// Switching a new database to WAL needs it to itself: SQLite answers "database is
// locked" at once, without the busy handler, when another process opens it at the
// same moment (the window and a browser host starting together). The switch is
// tried again until it is done, by this process or the other, within the busy
// timeout.
MaybeError enterWal(sqlite3* db) {
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + std::chrono::milliseconds(RunHistoryStore::kBusyTimeoutMs);
  while (true) {
    MaybeError bad = exec(db, "PRAGMA journal_mode=WAL", "WAL mode");
    const int code = sqlite3_errcode(db) & 0xff;
    if (!bad || (code != SQLITE_BUSY && code != SQLITE_LOCKED) || clock::now() >= until) return bad;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A write transaction that rolls back unless committed. BEGIN IMMEDIATE takes the
// write lock at once, so a second process waits in the busy handler instead of
// failing halfway through its transaction.
class WriteTx {
 public:
  explicit WriteTx(sqlite3* db) : db_(db) { begun_ = !exec(db, "BEGIN IMMEDIATE", "begin"); }
  ~WriteTx() {
    if (begun_ && !done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  bool begun() const { return begun_; }
  MaybeError commit() {
    if (auto bad = exec(db_, "COMMIT", "commit")) return bad;
    done_ = true;
    return std::nullopt;
  }

 private:
  sqlite3* db_;
  bool begun_ = false;
  bool done_ = false;
};

RunRecord decodeRecord(const std::string& text) {
  RunRecord r;
  json j = json::parse(text, nullptr, false);
  if (j.is_object()) from_json(j, r);
  return r;
}

}  // namespace

RunHistoryStore::RunHistoryStore(std::string dir) : dir_(std::move(dir)) {}

RunHistoryStore::~RunHistoryStore() { sqlite3_close_v2(db_); }

MaybeError RunHistoryStore::openLocked() {
  if (db_) return std::nullopt;
  if (auto bad = makePrivateDirs(dir_)) return bad;
  const std::string file = path();
  if (auto bad = makePrivateFile(file)) return bad;
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    Error e{dbError(db, "open " + file)};
    sqlite3_close_v2(db);
    return e;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 1);
  // WAL lets readers and a writer of other processes work at once; FULL syncs the
  // log at every commit, so a finished run's record survives a power cut too, as
  // the fsync of the earlier file did.
  MaybeError bad = enterWal(db);
  if (!bad) bad = exec(db, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON", "settings");
  if (bad) {
    sqlite3_close_v2(db);
    return bad;
  }
  db_ = db;
  bad = migrateLocked();
  if (!bad) bad = importLegacyLocked();
  if (bad) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  return bad;
}

MaybeError RunHistoryStore::migrateLocked() {
  WriteTx tx(db_);
  if (!tx.begun()) return Error{dbError(db_, "begin")};
  Stmt q(db_, "PRAGMA user_version");
  if (!q.ok() || q.step() != SQLITE_ROW) return Error{dbError(db_, "read the schema version")};
  const auto version = q.integer(0);
  if (version > kSchemaVersion) {
    return Error{"the run history " + path() + " has schema version " + std::to_string(version) +
                 ", newer than this version of the application reads (" + std::to_string(kSchemaVersion) + ")"};
  }
  if (version == kSchemaVersion) return std::nullopt;
  for (auto v = version; v < kSchemaVersion; ++v) {
    if (auto bad = exec(db_, kMigrations[v], "migrate the schema")) return bad;
  }
  const std::string set = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
  if (auto bad = exec(db_, set.c_str(), "set the schema version")) return bad;
  return tx.commit();
}

MaybeError RunHistoryStore::importLegacyLocked() {
  // Oldest file first, so that the records keep the order they were written in.
  for (const char* name : {kLegacyRotatedName, kLegacyName}) {
    const std::string file = dir_ + "/" + name;
    auto exists = fileio::PathExists(file);
    if (!exists.ok()) return exists.error();
    if (!exists.value()) continue;
    auto text = fileio::ReadRegularFile(file, fileio::kMaxLogBytes);
    if (!text.ok()) return Error{"import " + file + ": " + text.error().message};
    // Another process may import the same file at once: known ids are skipped.
    auto added = insertLocked(ParseRunHistoryLines(text.value()), true);
    if (!added.ok()) return added.error();
    if (auto bad = RenameImportedFile(file, kImportedSuffix)) return bad;
  }
  return std::nullopt;
}

Result<size_t> RunHistoryStore::insertLocked(const std::vector<RunRecord>& records, bool skipKnown) {
  if (records.empty()) return size_t{0};
  WriteTx tx(db_);
  if (!tx.begun()) return Error{dbError(db_, "begin")};
  Stmt run(db_, skipKnown ? "INSERT OR IGNORE INTO runs(id, operation, result, started_at, ended_at) "
                            "VALUES(?1, ?2, ?3, ?4, ?5)"
                          : "INSERT INTO runs(id, operation, result, started_at, ended_at) VALUES(?1, ?2, ?3, ?4, ?5)");
  Stmt body(db_, "INSERT INTO run_records(seq, record) VALUES(?1, ?2)");
  Stmt target(db_, "INSERT INTO run_targets(run_seq, position, target_id, severity) VALUES(?1, ?2, ?3, ?4)");
  Stmt disk(db_,
            "INSERT INTO run_disks(run_seq, position, system, disk_name, serial_number, result) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
  if (!run.ok() || !body.ok() || !target.ok() || !disk.ok()) return Error{dbError(db_, "prepare")};
  size_t added = 0;
  for (const auto& r : records) {
    if (r.id.empty()) return Error{"a run record without an id"};
    run.reset();
    run.bind(1, r.id).bind(2, r.operation).bind(3, r.result).bind(4, r.startedAt).bind(5, r.endedAt);
    if (run.step() != SQLITE_DONE) return Error{dbError(db_, "write run " + r.id)};
    if (sqlite3_changes(db_) == 0) continue;  // known id, skipped
    const sqlite3_int64 seq = sqlite3_last_insert_rowid(db_);
    body.reset();
    body.bind(1, seq).bind(2, jsonutil::Dump(json(r)));
    if (body.step() != SQLITE_DONE) return Error{dbError(db_, "write run " + r.id)};
    for (size_t i = 0; i < r.targets.size(); ++i) {
      target.reset();
      target.bind(1, seq).bind(2, static_cast<sqlite3_int64>(i)).bind(3, r.targets[i].targetId);
      target.bind(4, r.targets[i].severity);
      if (target.step() != SQLITE_DONE) return Error{dbError(db_, "write the targets of run " + r.id)};
    }
    for (size_t i = 0; i < r.disks.size(); ++i) {
      const RunDisk& d = r.disks[i];
      disk.reset();
      disk.bind(1, seq).bind(2, static_cast<sqlite3_int64>(i)).bind(3, d.target).bind(4, d.diskName);
      disk.bind(5, d.serialNumber).bind(6, d.result);
      if (disk.step() != SQLITE_DONE) return Error{dbError(db_, "write the disks of run " + r.id)};
    }
    ++added;
  }
  if (auto bad = tx.commit()) return *bad;
  return added;
}

MaybeError RunHistoryStore::Append(const RunRecord& record) {
  std::lock_guard lock(mu_);
  if (auto bad = openLocked()) return bad;
  auto added = insertLocked({record}, false);
  if (!added.ok()) return added.error();
  return std::nullopt;
}

Result<size_t> RunHistoryStore::Insert(const std::vector<RunRecord>& records) {
  std::lock_guard lock(mu_);
  if (auto bad = openLocked()) return *bad;
  return insertLocked(records, true);
}

Result<RunPage> RunHistoryStore::Search(const RunFilter& f) {
  std::lock_guard lock(mu_);
  if (auto bad = openLocked()) return *bad;
  // Only the conditions in use go into the statement, so that the planner starts
  // from the index of the most selective one (a serial number, a system).
  std::string where;
  std::vector<std::string> params;
  auto cond = [&](const std::string& value, const std::string& sql) {
    if (value.empty()) return;
    params.push_back(value);
    const std::string number = "?" + std::to_string(params.size());
    std::string c;
    for (char ch : sql) c += ch == '?' ? number : std::string(1, ch);
    where += (where.empty() ? " WHERE " : " AND ") + c;
  };
  cond(f.operation, "runs.operation = ?");
  cond(f.result, "runs.result = ?");
  cond(f.startedFrom, "runs.started_at >= ?");
  cond(f.startedTo, "runs.started_at <= ?");
  cond(f.system,
       "runs.seq IN (SELECT run_seq FROM run_targets WHERE target_id = ? "
       "UNION SELECT run_seq FROM run_disks WHERE system = ?)");
  cond(f.serialNumber, "runs.seq IN (SELECT run_seq FROM run_disks WHERE serial_number = ?)");
  auto bindAll = [&](Stmt& s) {
    for (size_t i = 0; i < params.size(); ++i) s.bind(static_cast<int>(i + 1), params[i]);
  };
  RunPage page;
  const std::string limit = std::to_string(f.limit == 0 ? -1 : static_cast<long long>(f.limit));
  Stmt list(db_, ("SELECT run_records.record FROM runs JOIN run_records ON run_records.seq = runs.seq" + where +
                  " ORDER BY runs.ended_at DESC, runs.seq DESC LIMIT " + limit)
                     .c_str());
  if (!list.ok()) return Error{dbError(db_, "prepare the search")};
  bindAll(list);
  int rc;
  while ((rc = list.step()) == SQLITE_ROW) page.records.push_back(decodeRecord(list.text(0)));
  if (rc != SQLITE_DONE) return Error{dbError(db_, "search")};
  if (f.limit == 0 || page.records.size() < f.limit) {
    page.total = page.records.size();
    return page;
  }
  Stmt count(db_, ("SELECT count(*) FROM runs" + where).c_str());
  if (!count.ok()) return Error{dbError(db_, "prepare the count")};
  bindAll(count);
  if (count.step() != SQLITE_ROW) return Error{dbError(db_, "count")};
  page.total = static_cast<size_t>(count.integer(0));
  return page;
}

Result<std::optional<RunRecord>> RunHistoryStore::Get(const std::string& id) {
  std::lock_guard lock(mu_);
  if (auto bad = openLocked()) return *bad;
  Stmt q(db_, "SELECT run_records.record FROM runs JOIN run_records ON run_records.seq = runs.seq WHERE runs.id = ?1");
  if (!q.ok()) return Error{dbError(db_, "prepare")};
  q.bind(1, id);
  const int rc = q.step();
  if (rc == SQLITE_DONE) return std::optional<RunRecord>();
  if (rc != SQLITE_ROW) return Error{dbError(db_, "read run " + id)};
  return std::optional<RunRecord>(decodeRecord(q.text(0)));
}

Result<size_t> RunHistoryStore::DeleteStartedBefore(const std::string& utc) {
  std::lock_guard lock(mu_);
  if (auto bad = openLocked()) return *bad;
  WriteTx tx(db_);
  if (!tx.begun()) return Error{dbError(db_, "begin")};
  Stmt del(db_, "DELETE FROM runs WHERE started_at < ?1");
  if (!del.ok()) return Error{dbError(db_, "prepare")};
  del.bind(1, utc);
  if (del.step() != SQLITE_DONE) return Error{dbError(db_, "delete")};
  const auto n = static_cast<size_t>(sqlite3_changes(db_));
  if (auto bad = tx.commit()) return *bad;
  return n;
}

Result<std::string> ParseRunTimeBound(const std::string& text, bool endOfDay) {
  const std::string t = str::Trim(text);
  auto bad = [&] { return Error{"\"" + t + "\" is not a date (2026-12-18) or a UTC time (2026-12-18T00:41:07Z)"}; };
  auto digits = [&](size_t from, size_t n, int lo, int hi) {
    if (t.size() < from + n) return false;
    int v = 0;
    for (size_t i = from; i < from + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      v = v * 10 + (t[i] - '0');
    }
    return v >= lo && v <= hi;
  };
  const bool date = digits(0, 4, 1970, 9999) && t.size() >= 10 && t[4] == '-' && digits(5, 2, 1, 12) &&
                    t[7] == '-' && digits(8, 2, 1, 31);
  if (!date) return bad();
  if (t.size() == 10) return t + (endOfDay ? "T23:59:59Z" : "T00:00:00Z");
  if (t.size() == 20 && t[10] == 'T' && digits(11, 2, 0, 23) && t[13] == ':' && digits(14, 2, 0, 59) &&
      t[16] == ':' && digits(17, 2, 0, 60) && t[19] == 'Z') {
    return t;
  }
  return bad();
}

}  // namespace orvik::guiapp
