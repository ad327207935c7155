#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "recording/recording_file.hpp"

namespace plonk {

// Writes a recording's lines to its file on a thread of its own, so that no disk or pipe wait
// is ever on the game's, the window's or the sound's thread: lines are handed over whole and
// wait at most kInterval for the file. The file only ever ends with whole lines: a write that
// fails part way cuts a regular file back to its last whole line. A regular file is synced
// every kSyncInterval while lines come, and at the end.
//
// When the file cannot take the lines (a write failed: a full disk, a closed pipe, a vanished
// folder; or a pipe that has taken nothing for kStall while more than kMaxWaiting bytes are
// held), the recording is given up: what waits is freed, nothing more is kept, and the reason
// is told once. A regular file is never given up for being slow: the end waits for every line.
class RecordingWriter {
 public:
  static constexpr std::chrono::milliseconds kInterval{500};
  static constexpr std::chrono::seconds kSyncInterval{2};
  static constexpr std::size_t kMaxWaiting = std::size_t{1} << 20;
  static constexpr std::chrono::seconds kStall{2};
  // How long the end waits for a pipe or a FIFO that takes nothing (its reader may be gone).
  static constexpr std::chrono::seconds kCloseGrace{3};

  // Starts the writing thread on an open file; name is for the messages.
  RecordingWriter(RecordingFile file, std::string name);
  ~RecordingWriter();
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;

  // Any thread: whole lines to be written. Returns false, dropping them, once given up.
  bool Append(std::string_view lines);
  // Writes what waits now rather than at the next interval.
  void Kick();
  // Waits until everything appended so far is in the file, or the recording is given up.
  void Flush();
  bool GivenUp() const { return givenUp_.load(); }
  // "cannot write the recording NAME: REASON", once, after the recording was given up.
  std::optional<std::string> TakeProblem();
  // Writes the rest, syncs, stops the thread and closes the file. False with the reason when
  // the recording was given up and that has not been told through TakeProblem. A file made
  // for a recording to which nothing was ever written goes again.
  bool Close(std::string& error);
  // The bytes of text held in memory for the file.
  std::size_t BytesHeld() const;

 private:
  using Steady = std::chrono::steady_clock;

  void Run();
  // Writes one hand-over; on failure, keeps the whole lines that made it.
  bool WriteWhole(std::string_view lines, std::string& reason);
  // mutex_ held.
  void GiveUp(const std::string& reason);

  RecordingFile file_;
  const std::string name_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;     // the thread: lines are due, or the end
  std::condition_variable written_;  // Flush and Close: a hand-over is done
  std::string waiting_;              // handed over, not yet taken by the thread
  std::string writing_;              // the thread's, swapped under the lock
  std::uint64_t appended_ = 0;       // hand-overs counted, and those written
  std::uint64_t done_ = 0;
  Steady::time_point lastTaken_;  // when the thread last took what waited
  bool kicked_ = false;
  bool closing_ = false;
  bool finished_ = false;  // the thread has left its loop
  bool closed_ = false;
  std::optional<std::string> problem_;
  bool told_ = false;
  std::atomic<bool> givenUp_{false};
  std::atomic<bool> stop_{false};  // a pipe's wait ends
  // The thread's alone.
  bool started_ = false;         // the file has been emptied for this recording
  std::uint64_t committed_ = 0;  // bytes of whole lines in the file
  std::thread thread_;
};

}  // namespace plonk
