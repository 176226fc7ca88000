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
  EXPECT_FALSE(ReadRegularFile(Path("big"), 1024).ok());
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

}  // namespace
}  // namespace orvik::fileio
