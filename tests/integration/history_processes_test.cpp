// Several processes of one user share the run history: they write at once while
// they import the files of an earlier version, and one of them is killed with
// SIGKILL in the middle of its writes. Every committed run is there, whole; the
// killed process loses at most the run it was writing; the database passes its
// integrity check and takes new runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "desktop/guiapp/history/run_history_store.h"
#include "desktop/guiapp/test_support.h"

#ifndef ORVIK_HISTORY_WRITER
#error "ORVIK_HISTORY_WRITER must name the history_writer executable"
#endif

extern char** environ;

namespace orvik {
namespace {

namespace fs = std::filesystem;
using guiapp::RunHistoryStore;

// A history_writer with its standard output on a pipe.
struct Writer {
  pid_t pid = -1;
  int out = -1;
  std::string read;  // what it printed so far

  Writer(const std::string& dir, const std::string& prefix, int count) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[1], 1);
    std::string n = std::to_string(count);
    const char* argv[] = {ORVIK_HISTORY_WRITER, dir.c_str(), prefix.c_str(), n.c_str(), nullptr};
    if (posix_spawn(&pid, ORVIK_HISTORY_WRITER, &fa, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(p[1]);
    out = p[0];
  }
  ~Writer() {
    if (out >= 0) ::close(out);
  }
  // Reads until `lines` ids were printed or the output ends.
  void readLines(size_t lines) {
    char buf[4096];
    while (ids().size() < lines) {
      ssize_t got = ::read(out, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      read.append(buf, static_cast<size_t>(got));
    }
  }
  // The ids whose line was printed whole.
  std::vector<std::string> ids() const {
    std::vector<std::string> v;
    size_t from = 0;
    for (size_t end; (end = read.find('\n', from)) != std::string::npos; from = end + 1) {
      v.push_back(read.substr(from, end - from));
    }
    return v;
  }
  int wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }
};

std::vector<std::string> column(sqlite3* db, const std::string& query) {
  std::vector<std::string> out;
  sqlite3_exec(
      db, query.c_str(),
      [](void* o, int, char** vals, char**) {
        static_cast<std::vector<std::string>*>(o)->push_back(vals[0] ? vals[0] : "");
        return 0;
      },
      &out, nullptr);
  return out;
}

TEST(RunHistoryProcesses, WritersAtOnceAndOneKilledLoseNothingCommitted) {
  guiapp::testsupport::TempDir tmp("history-procs");
  const std::string dir = (tmp.path() / "orvik-service-gui").string();
  fs::create_directories(dir);
  // Every writer finds the files of an earlier version at its start.
  fs::copy_file(std::string(ORVIK_SOURCE_DIR) + "/desktop/guiapp/fixtures/history_rotated.jsonl",
                dir + "/history.1.jsonl");
  fs::copy_file(std::string(ORVIK_SOURCE_DIR) + "/desktop/guiapp/fixtures/history_current_torn.jsonl",
                dir + "/history.jsonl");

  constexpr int kRuns = 150;
  std::vector<std::unique_ptr<Writer>> writers;
  for (const char* prefix : {"w0", "w1", "w2", "w3"}) writers.push_back(std::make_unique<Writer>(dir, prefix, kRuns));
  Writer victim(dir, "killed", 100000);
  for (const auto& w : writers) ASSERT_GT(w->pid, 0);
  ASSERT_GT(victim.pid, 0);

  // Killed in the middle of its writes, while the others still write.
  victim.readLines(40);
  ASSERT_EQ(::kill(victim.pid, SIGKILL), 0);
  const int killed = victim.wait();
  EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL);
  victim.readLines(SIZE_MAX);
  const std::vector<std::string> committed = victim.ids();
  ASSERT_GE(committed.size(), 40u);

  for (auto& w : writers) {
    w->readLines(SIZE_MAX);
    const int status = w->wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(w->ids().size(), static_cast<size_t>(kRuns));
  }

  // A process that starts after the kill writes and reads as usual.
  {
    RunHistoryStore later(dir);
    guiapp::RunRecord r;
    r.id = "after-the-kill";
    r.operation = "local-update";
    r.result = "ok";
    r.startedAt = r.endedAt = "2026-12-18T13:00:00Z";
    ASSERT_FALSE(later.Append(r));
  }

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir + "/history.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(column(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  EXPECT_EQ(column(db, "PRAGMA foreign_key_check"), std::vector<std::string>{});
  for (int w = 0; w < 4; ++w) {
    EXPECT_EQ(column(db, "SELECT count(*) FROM runs WHERE id LIKE 'w" + std::to_string(w) + "-%'"),
              std::vector<std::string>{std::to_string(kRuns)});
  }
  // The killed process: every run it reported, and at most the one it was writing.
  const auto victimIds = column(db, "SELECT id FROM runs WHERE id LIKE 'killed-%'");
  const std::set<std::string> stored(victimIds.begin(), victimIds.end());
  for (const auto& id : committed) EXPECT_TRUE(stored.count(id)) << id;
  EXPECT_LE(stored.size(), committed.size() + 1);
  // No run is there in part: each has its record, ten targets and forty disks.
  EXPECT_EQ(column(db,
                   "SELECT count(*) FROM runs WHERE id NOT LIKE '1797%' AND id != 'after-the-kill' AND ("
                   "(SELECT count(*) FROM run_targets WHERE run_seq = seq) != 10 OR "
                   "(SELECT count(*) FROM run_disks WHERE run_seq = seq) != 40 OR "
                   "NOT EXISTS (SELECT 1 FROM run_records r WHERE r.seq = runs.seq))"),
            std::vector<std::string>{"0"});
  // The earlier version's records, imported once although five processes started on them.
  EXPECT_EQ(column(db, "SELECT count(*) FROM runs WHERE id LIKE '1797%'"), std::vector<std::string>{"4"});
  sqlite3_close(db);
  EXPECT_TRUE(fs::exists(dir + "/history.jsonl.imported"));
  EXPECT_TRUE(fs::exists(dir + "/history.1.jsonl.imported"));
  EXPECT_FALSE(fs::exists(dir + "/history.jsonl"));
}

}  // namespace
}  // namespace orvik
