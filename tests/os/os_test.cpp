// What the programs ask of the system, on POSIX and (built for Windows, run under Wine) on
// Windows: the same answers on both.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "os/os.hpp"
#include "os/run_log.hpp"

namespace plonk {
namespace {

// Gives each test a fresh folder named after it. The accented, Greek and symbol characters in the
// folder name put non-ASCII text into each path the tests open.
class OsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              PathOfUtf8(std::string("plonk-os-") + test->name() + " \u00e9\u03bb\u2713");
    // Clears what an earlier run may have left behind if it ended before TearDown.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path In(const std::string& utf8) const { return folder_ / PathOfUtf8(utf8); }

  // Returns a marker text when the file cannot be opened, so the comparison in the calling test
  // fails with a readable message.
  static std::string Read(const std::filesystem::path& path) {
    std::FILE* file = OpenFile(path, "r");
    if (file == nullptr) return "(cannot open)";
    std::string text;
    char buffer[256];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      text.append(buffer, got);
    std::fclose(file);
    return text;
  }

  // The assertions need a void function, and a failure leaves only this helper, not the calling
  // test.
  static void Write(std::FILE* file, const std::string& text) {
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
  }

  std::filesystem::path folder_;
};

TEST_F(OsTest, AUtf8NameIsTheFilesNameAndItsBytesStayAsWritten) {
  const std::string name = "t\u00eftle \u263a \u6f22.txt";
  std::FILE* file = OpenFile(In(name), "w");  // no "b": still bytes, \n stays \n
  Write(file, "1 key Left\n2 stop\r\n");
  ASSERT_EQ(std::fclose(file), 0);
  EXPECT_EQ(Read(In(name)), "1 key Left\n2 stop\r\n");
  EXPECT_EQ(Utf8OfPath(PathOfUtf8(name)), name);
  // Asks the folder itself for the name, which shows what was really stored; opening the file
  // again would hide a conversion wrong in the same way both times.
  std::filesystem::directory_iterator entries(folder_);
  ASSERT_NE(entries, std::filesystem::directory_iterator());
  EXPECT_EQ(Utf8OfPath(entries->path().filename()), name);
}

TEST_F(OsTest, CreateOnlyRefusesAFileThatIsThere) {
  std::FILE* first = OpenFile(In("shot.png"), "wbx");
  Write(first, "first");
  ASSERT_EQ(std::fclose(first), 0);
  // Cleared so that EEXIST can only come from the second open.
  errno = 0;
  EXPECT_EQ(OpenFile(In("shot.png"), "wbx"), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(Read(In("shot.png")), "first");
}

TEST_F(OsTest, AFileToReplaceKeepsItsTextUntilCutAndIsWrittenWhereItWasCut) {
  OpenedFile opened;
  int fd = OpenToReplace(In("game.txt"), opened);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(opened.created);
  EXPECT_TRUE(opened.regular);
  EXPECT_FALSE(opened.standardOutput);
  EXPECT_EQ(WriteSome(fd, "earlier game\n"), 13);
  ASSERT_TRUE(CloseFile(fd));

  fd = OpenToReplace(In("game.txt"), opened);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(opened.created);
  // The lock is held until the descriptor closes: a second writer is refused meanwhile.
  ASSERT_TRUE(LockForWriting(fd));
  OpenedFile again;
  const int second = OpenToReplace(In("game.txt"), again);
  ASSERT_GE(second, 0);
  EXPECT_FALSE(LockForWriting(second));
  EXPECT_TRUE(CloseFile(second));
  EXPECT_EQ(Read(In("game.txt")), "earlier game\n");
  ASSERT_TRUE(CutFile(fd, 0));
  EXPECT_EQ(WriteSome(fd, "1 key Left\n2 key Ri"), 19);
  ASSERT_TRUE(CutFile(fd, 11));  // back to the last whole line
  EXPECT_EQ(WriteSome(fd, "2 stop\n"), 7);
  EXPECT_TRUE(SyncFile(fd));
  ASSERT_TRUE(CloseFile(fd));
  EXPECT_EQ(Read(In("game.txt")), "1 key Left\n2 stop\n");

  fd = OpenToReplace(In("game.txt"), opened);
  EXPECT_TRUE(LockForWriting(fd));  // free again once its holder closed it
  ASSERT_TRUE(CloseFile(fd));

  EXPECT_LT(OpenToReplace(In("no such folder/game.txt"), opened), 0);
  EXPECT_FALSE(opened.created);
}

TEST_F(OsTest, ADescriptorCreatesOrEmptiesItsFile) {
  std::FILE* file = OpenFile(In("film.gif"), "wb");
  Write(file, "an older, longer film");
  ASSERT_EQ(std::fclose(file), 0);
  // The old text is longer than the new one, so a file that was not emptied would show its tail.
  const int fd = CreateFileDescriptor(In("film.gif"));
  ASSERT_GE(fd, 0);
  // The stream takes over the descriptor, and fclose closes both.
  std::FILE* stream = fdopen(fd, "wb");
  Write(stream, "GIF89a");
  ASSERT_EQ(std::fclose(stream), 0);
  EXPECT_EQ(Read(In("film.gif")), "GIF89a");
  EXPECT_LT(CreateFileDescriptor(In("no such folder/film.gif")), 0);
}

TEST(Os, ArgumentsEndInANullPointerAndThePicturesFolderIsThere) {
  char program[] = "plonk";
  char option[] = "--scale";
  char* argv[] = {program, option, nullptr};
  ProgramArguments arguments(2, argv);
  ASSERT_GE(arguments.Count(), 1);
  // The same rule as for argv in C: the entry just past the last argument is null.
  EXPECT_EQ(arguments.Values()[arguments.Count()], nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(PicturesFolder()));
}

TEST(RunLog, KeepsTheLastRunsEachFromItsFirstLine) {
  const std::string runs = "== 1 plonk\nplonk: a\n== 2 plonk\n== 3 plonk --scale 9\nplonk: b\n";
  struct Case {
    std::string log;
    int runs;
    std::string kept;
  };
  const Case cases[] = {
      {runs, 2, "== 2 plonk\n== 3 plonk --scale 9\nplonk: b\n"},
      {runs, 3, runs},
      {runs, 9, runs},
      {runs, 0, ""},
      {"", 4, ""},
      // A line of no run (a log written by hand, or cut) goes with the runs before.
      {"stray\n== 1 plonk\n", 4, "== 1 plonk\n"},
      // A run cut short (a crash) still ends its line, and "== " inside a line starts nothing.
      {"== 1 plonk\nplonk: x == y", 4, "== 1 plonk\nplonk: x == y\n"},
      {"== 1 plonk\r\nplonk: a\r\n== 2 plonk\r\n", 1, "== 2 plonk\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeepLastRuns(c.log, c.runs), c.kept) << c.log << " " << c.runs;
    // Where nobody may be reading (a window program on Windows) is for Windows alone to say.
#ifndef _WIN32
  EXPECT_TRUE(StandardErrorSeen());
  EXPECT_EQ(RunMessages(), "");
#endif
}

}  // namespace
}  // namespace plonk
