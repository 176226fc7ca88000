#include "internal/infra/fileio/fileio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace orvik::fileio {
namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/fileio-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static mode_t Mode(const std::string& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
  }
  size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }
  fs::path dir_;
};

TEST_F(FileIoTest, ReadRefusesWhatIsNotASmallRegularFile) {
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  auto pipe = ReadRegularFile(Path("pipe"));  // must not wait for a writer
  ASSERT_FALSE(pipe.ok());
  EXPECT_EQ(pipe.error().message, "read " + Path("pipe") + ": not a regular file");
  EXPECT_FALSE(ReadRegularFile(dir_.string()).ok());
  EXPECT_NE(ReadRegularFile(Path("missing")).error().message.find("open " + Path("missing") + ": "),
            std::string::npos);
  std::ofstream(Path("big")) << std::string(2048, 'x');
  EXPECT_EQ(ReadRegularFile(Path("big"), 1024).error().message,
            "read " + Path("big") + ": file is larger than 1024 bytes");
  EXPECT_EQ(ReadRegularFile(Path("big"), 1024, ErrorText::ReasonOnly).error().message,
            "file is larger than 1024 bytes");
  EXPECT_EQ(ReadRegularFile(dir_.string(), kMaxReadBytes, ErrorText::ReasonOnly).error().message,
            "Is a directory");
  // A device that never ends is refused before a byte is read, whatever its size says.
  EXPECT_EQ(ReadRegularFile("/dev/zero", kMaxReadBytes, ErrorText::ReasonOnly).error().message,
            "not a regular file");
  // A link to a pipe is judged by what it opens, not by its name.
  ASSERT_EQ(::symlink(Path("pipe").c_str(), Path("pipe.log").c_str()), 0);
  EXPECT_EQ(ReadRegularFile(Path("pipe.log"), kMaxReadBytes, ErrorText::ReasonOnly).error().message,
            "not a regular file");
  EXPECT_EQ(*ReadRegularFile(Path("big"), 2048), std::string(2048, 'x'));
  // A name with a NUL would otherwise open the file named by its first part.
  EXPECT_FALSE(ReadRegularFile(Path("big") + std::string(1, '\0') + "x").ok());
  EXPECT_TRUE(ReplaceFile(Path("big") + std::string(1, '\0') + "x", "y", ReplaceOptions{}).error.has_value());
  EXPECT_EQ(*ReadRegularFile(Path("big")), std::string(2048, 'x'));
}

TEST_F(FileIoTest, ReplaceWritesWholeFilesWithTheirMode) {
  ReplaceOptions opts;
  opts.tempPrefix = ".t-";
  opts.mode = 0600;
  auto out = ReplaceFile(Path("a.txt"), "one\n", opts);
  ASSERT_TRUE(out.ok()) << out.error->message;
  EXPECT_EQ(*ReadRegularFile(Path("a.txt")), "one\n");
  EXPECT_EQ(Mode(Path("a.txt")), 0600u);

  // Without overwrite an existing file is never replaced, even one that
  // appeared after the caller's own check.
  opts.overwrite = false;
  out = ReplaceFile(Path("a.txt"), "two\n", opts);
  EXPECT_TRUE(out.exists);
  EXPECT_EQ(*ReadRegularFile(Path("a.txt")), "one\n");

  // An existing file keeps its mode, less the bits asked to be cleared.
  ::chmod(Path("a.txt").c_str(), 0664);
  opts = ReplaceOptions{};
  opts.keepExistingMode = true;
  opts.clearBits = 0077;
  ASSERT_TRUE(ReplaceFile(Path("a.txt"), "three\n", opts).ok());
  EXPECT_EQ(Mode(Path("a.txt")), 0600u);
  EXPECT_EQ(Entries(), 1u);  // no temporary file left behind

  auto failed = ReplaceFile(Path("no-such-dir/a.txt"), "x", ReplaceOptions{});
  ASSERT_TRUE(failed.error.has_value());
  EXPECT_FALSE(failed.exists);
}

TEST_F(FileIoTest, SizeLimitsAreNamedAsTheyAreSet) {
  EXPECT_EQ(LimitText(kMaxReadBytes), "16 MiB");
  EXPECT_EQ(LimitText(5242880), "5 MiB");
  EXPECT_EQ(LimitText(5000000), "5000000 bytes");
  EXPECT_EQ(LimitText(512), "512 bytes");
}

// Restores the process's umask when a test ends, however it ends.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST_F(FileIoTest, NewFilesGetTheUmaskAndOldOnesKeepTheirMode) {
  struct Case {
    mode_t umask;
    mode_t mode;       // asked for a new file
    mode_t clearBits;
    mode_t want;
  };
  const Case cases[] = {
      {022, 0644, 0, 0644},
      {077, 0644, 0, 0600},
      {027, 0664, 0, 0640},
      {022, 0644, 0077, 0600},
      {0, 0600, 0, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << " mode " << c.mode);
    UmaskScope scope(c.umask);
    fs::remove(Path("new.txt"));
    ReplaceOptions opts;
    opts.mode = c.mode;
    opts.clearBits = c.clearBits;
    opts.keepExistingMode = true;
    ASSERT_TRUE(ReplaceFile(Path("new.txt"), "x", opts).ok());
    EXPECT_EQ(Mode(Path("new.txt")), c.want);
    // Saved again, the file keeps the mode it has now, whatever the umask.
    ::chmod(Path("new.txt").c_str(), 0640);
    ASSERT_TRUE(ReplaceFile(Path("new.txt"), "y", opts).ok());
    EXPECT_EQ(Mode(Path("new.txt")), 0640u & ~c.clearBits);
  }
}

TEST_F(FileIoTest, ReplacingALinkWritesItsTarget) {
  fs::create_directory(dir_ / "real");
  std::ofstream(Path("real/list.txt")) << "old\n";
  ::chmod(Path("real/list.txt").c_str(), 0640);
  struct Case {
    std::string link;
    std::string target;  // as the link holds it
  };
  const Case cases[] = {
      {"abs.txt", Path("real/list.txt")},
      {"rel.txt", "real/list.txt"},
      {"chain.txt", "abs.txt"},  // a link to a link
  };
  for (const auto& c : cases) ASSERT_EQ(::symlink(c.target.c_str(), Path(c.link).c_str()), 0);
  ReplaceOptions opts;
  opts.keepExistingMode = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    ASSERT_TRUE(ReplaceFile(Path(c.link), "new " + c.link, opts).ok());
    EXPECT_TRUE(fs::is_symlink(Path(c.link)));
    EXPECT_EQ(*ReadRegularFile(Path("real/list.txt")), "new " + c.link);
    EXPECT_EQ(Mode(Path("real/list.txt")), 0640u);
  }
  // A link whose target does not exist yet: the target is created beside it.
  ASSERT_EQ(::symlink("real/fresh.txt", Path("dangling.txt").c_str()), 0);
  ASSERT_TRUE(ReplaceFile(Path("dangling.txt"), "fresh", opts).ok());
  EXPECT_TRUE(fs::is_symlink(Path("dangling.txt")));
  EXPECT_EQ(*ReadRegularFile(Path("real/fresh.txt")), "fresh");
  // A loop of links is an error, not a hang.
  ASSERT_EQ(::symlink("loop-b", Path("loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", Path("loop-b").c_str()), 0);
  auto loop = ReplaceFile(Path("loop-a"), "x", opts);
  ASSERT_TRUE(loop.error.has_value());
  EXPECT_NE(loop.error->message.find("Too many levels of symbolic links"), std::string::npos) << loop.error->message;
  // No temporary file is left in either folder.
  for (const fs::path& d : {dir_ / "real", dir_}) {
    for (const auto& e : fs::directory_iterator(d)) {
      EXPECT_NE(e.path().filename().string().rfind(".tmp-", 0), 0u) << e.path();
    }
  }
}

}  // namespace
}  // namespace orvik::fileio
