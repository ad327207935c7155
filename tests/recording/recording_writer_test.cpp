#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "file_text.hpp"
#include "recording/recorder.hpp"

namespace plonk {
namespace {

KeyAction Press(KeyKind kind) {
  return {KeyAction::Kind::Press, {kind, 0}};
}

std::string TempName(const char* what) {
  return (std::filesystem::temp_directory_path() /
          ("plonk-writer-" + std::to_string(::getpid()) + "-" + what))
      .string();
}

// A pipe the recording is opened on by name, as --record /dev/stdout or a FIFO is.
struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(ends), 0); }
  ~Pipe() {
    CloseReader();
    CloseWriter();
  }
  std::string WriterName() const { return "/dev/fd/" + std::to_string(ends[1]); }
  void CloseReader() {
    if (ends[0] >= 0) ::close(ends[0]);
    ends[0] = -1;
  }
  void CloseWriter() {
    if (ends[1] >= 0) ::close(ends[1]);
    ends[1] = -1;
  }
  std::string ReadToEnd() {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(got));
    return text;
  }
};

// The script a session of count presses formats, kept whole for comparison.
std::string NoteSession(Recorder& recorder, int count, std::int64_t stopAt = -1) {
  RecordingScript script;
  recorder.Begin(100);
  script.Begin(100, "recorded with --record");
  for (int i = 0; i < count; ++i) {
    const KeyAction action = Press(i % 2 == 0 ? KeyKind::Left : KeyKind::Right);
    recorder.Note(10 + i, action);
    script.Note(10 + i, action);
  }
  if (stopAt >= 0) {
    recorder.Stopped(stopAt);
    script.Stopped(stopAt);
  }
  return script.Text();
}

// Whatever the recording can open for writing gets the whole recording, its end included:
// a regular file (an earlier recording in it replaced), a pipe, a terminal.
TEST(RecordingWriterTest, AFileAPipeOrATerminalGetsTheWholeRecording) {
  const std::string path = TempName("whole.txt");
  std::ofstream(path) << std::string(5000, '#') << "\nan earlier recording, longer than this one\n";
  {
    Recorder recorder;
    std::string error;
    ASSERT_TRUE(recorder.Open(path, error)) << error;
    const std::string expected = NoteSession(recorder, 50, 80);
    ASSERT_TRUE(recorder.Close(error)) << error;
    EXPECT_EQ(ReadAll(path), expected);
  }
  std::filesystem::remove(path);

  Pipe pipe;
  std::string received;
  Recorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open(pipe.WriterName(), error)) << error;
  pipe.CloseWriter();  // the recorder holds its own
  std::thread reader([&] { received = pipe.ReadToEnd(); });
  const std::string expected = NoteSession(recorder, 3000, 4000);  // more than the pipe holds
  const bool closed = recorder.Close(error);
  reader.join();
  EXPECT_TRUE(closed) << error;
  EXPECT_EQ(received, expected);

  // A terminal, raw so that it hands on the bytes as they are.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  {
    const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::close(slave);
  }
  Recorder onTerminal;
  ASSERT_TRUE(onTerminal.Open(terminal, error)) << error;
  const std::string typed = NoteSession(onTerminal, 20, 30);
  ASSERT_TRUE(onTerminal.Close(error)) << error;
  std::string shown;
  char buffer[4096];
  while (shown.size() < typed.size()) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(master);
  EXPECT_EQ(shown, typed);
}

// A session into name, which stops taking lines on the way; what is wrong with how the recording
// is given up, or "" when nothing is: the reason told once, in the words the window shows;
// nothing kept of what is noted after; no complaint left for the end.
std::string GiveUpSession(const std::string& name, const std::string& reason, int presses,
                          std::string& formatted) {
  std::ostringstream wrong;
  Recorder recorder;
  std::string error;
  if (!recorder.Open(name, error)) return error;
  const std::size_t heldAtStart = recorder.BytesHeld();
  formatted = NoteSession(recorder, presses);
  // The keys go on until the file has been found wanting.
  std::optional<std::string> problem;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int i = 0; !problem && std::chrono::steady_clock::now() < deadline; ++i) {
    recorder.Note(200000 + i, Press(KeyKind::Down));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    problem = recorder.TakeProblem();
  }
  const std::string expected =
      "cannot write the recording " + name + ": " + reason + "; the game goes on unrecorded";
  if (problem != expected) wrong << "told \"" << problem.value_or("nothing") << "\"; ";
  if (recorder.TakeProblem()) wrong << "told twice; ";
  for (int i = 0; i < 1000; ++i)
    recorder.Note(300000 + i, Press(KeyKind::Up));
  recorder.Stopped(400000);
  recorder.Flush();  // the writer has let go of the lines it held
  if (recorder.BytesHeld() != heldAtStart)
    wrong << "holds " << recorder.BytesHeld() << " bytes, not " << heldAtStart << "; ";
  if (!recorder.Close(error)) wrong << "Close told again: " << error;
  return wrong.str();
}

// body() in a child process, for a limit that must not reach the test's own output: what it
// returns, or why it gave nothing.
std::string InChild(const std::function<std::string()>& body) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const std::string text = body();
    const bool sent =
        ::write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(report[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the child ended with status " + std::to_string(status);
  return text;
}

// A file that stops taking lines gives the recording up, and the file ends with a whole line.
// The game goes on: nothing waits, nothing throws, the process lives.
TEST(RecordingWriterTest, AFileThatTakesNoMoreGivesTheRecordingUpOnce) {
  std::string formatted;
  EXPECT_EQ(GiveUpSession("/dev/full", "No space left on device", 100, formatted), "");
  {
    Pipe pipe;
    pipe.CloseReader();
    EXPECT_EQ(GiveUpSession(pipe.WriterName(), "Broken pipe", 100, formatted), "") << "closed pipe";
  }
  {
    Pipe pipe;
    // Enough to fill the pipe's buffer and then kMaxWaiting: a press is a line of about 12
    // bytes. Then the keys go on for kStall.
    EXPECT_EQ(
        GiveUpSession(pipe.WriterName(), "it has taken nothing for too long", 200000, formatted),
        "")
        << "a pipe nobody reads";
  }

  // A regular file that a write fills part way, as a full disk does: every whole line that
  // fitted stays, and no part of one.
  const std::string path = TempName("limited.txt");
  constexpr rlim_t kLimit = 1000;
  EXPECT_EQ(InChild([&] {
              rlimit limit{};
              ::getrlimit(RLIMIT_FSIZE, &limit);
              limit.rlim_cur = kLimit;
              ::setrlimit(RLIMIT_FSIZE, &limit);
              return GiveUpSession(path, "File too large", 2000, formatted);
            }),
            "");
  std::string expected;
  {
    Recorder recorder;  // the same session's text, as it would have been written whole
    std::string error;
    ASSERT_TRUE(recorder.Open("/dev/null", error));
    expected = NoteSession(recorder, 2000);
  }
  const std::string text = ReadAll(path);
  EXPECT_EQ(text, expected.substr(0, expected.rfind('\n', kLimit - 1) + 1));
  std::filesystem::remove(path);
}

// A problem that arises at the end, or that nobody asked about, is what Close says.
TEST(RecordingWriterTest, CloseTellsAProblemNotToldYet) {
  Recorder recorder;
  std::string error;
  ASSERT_TRUE(recorder.Open("/dev/full", error)) << error;
  recorder.Begin(0);
  recorder.Stopped(5);
  EXPECT_FALSE(recorder.Close(error));
  EXPECT_EQ(error, "cannot write the recording /dev/full: No space left on device");
}

}  // namespace
}  // namespace plonk
