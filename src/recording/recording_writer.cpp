#include "recording/recording_writer.hpp"

#include <utility>

namespace plonk {

RecordingWriter::RecordingWriter(RecordingFile file, std::string name)
    : file_(std::move(file)),
      name_(std::move(name)),
      lastTaken_(Steady::now()),
      thread_([this] { Run(); }) {}

RecordingWriter::~RecordingWriter() {
  std::string ignored;
  Close(ignored);
}

bool RecordingWriter::Append(std::string_view lines) {
  std::lock_guard lock(mutex_);
  if (givenUp_.load() || closed_) return false;
  waiting_ += lines;
  ++appended_;
  // The thread takes what waits every interval; this much waiting, for this long, means the
  // file has stopped taking lines altogether. A game cannot note that much in the meantime.
  if (!file_.Regular() && waiting_.size() + writing_.size() > kMaxWaiting &&
      Steady::now() - lastTaken_ > kStall) {
    GiveUp("it has taken nothing for too long");
    return false;
  }
  // A burst is written at once rather than at the next interval.
  if (waiting_.size() >= kMaxWaiting / 16) wake_.notify_one();
  return true;
}

void RecordingWriter::Kick() {
  std::lock_guard lock(mutex_);
  kicked_ = true;
  wake_.notify_one();
}

void RecordingWriter::Flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t through = appended_;
  kicked_ = true;
  wake_.notify_one();
  written_.wait(lock, [&] { return done_ >= through || finished_; });
}

std::optional<std::string> RecordingWriter::TakeProblem() {
  std::lock_guard lock(mutex_);
  if (!problem_ || told_) return std::nullopt;
  told_ = true;
  return problem_;
}

std::size_t RecordingWriter::BytesHeld() const {
  std::lock_guard lock(mutex_);
  return waiting_.capacity() + writing_.capacity();
}

void RecordingWriter::GiveUp(const std::string& reason) {
  if (givenUp_.load()) return;
  problem_ = "cannot write the recording " + name_ + ": " + reason;
  givenUp_.store(true);
  stop_.store(true);
  std::string().swap(waiting_);
  wake_.notify_one();
}

bool RecordingWriter::Close(std::string& error) {
  if (!thread_.joinable()) return true;
  {
    std::unique_lock lock(mutex_);
    closed_ = true;
    closing_ = true;
    wake_.notify_one();
    // A regular file gets every line, however slow the disk; a pipe nobody reads is given up.
    if (file_.Regular()) {
      written_.wait(lock, [&] { return finished_; });
    } else if (!written_.wait_for(lock, kCloseGrace, [&] { return finished_; })) {
      GiveUp("it took nothing for " + std::to_string(kCloseGrace.count()) + " s");
    }
  }
  thread_.join();
  std::string reason;
  if (!file_.Close(reason)) {
    std::lock_guard lock(mutex_);
    GiveUp(reason);
  }
  if (!started_) file_.RemoveIfCreated();
  std::lock_guard lock(mutex_);
  if (!problem_ || told_) return true;
  told_ = true;
  error = *problem_;
  return false;
}

bool RecordingWriter::WriteWhole(std::string_view lines, std::string& reason) {
  if (!started_) {
    // The game has started: now an earlier recording of this name goes.
    started_ = true;
    if (!file_.Truncate(0, reason)) return false;
  }
  std::size_t done = 0;
  while (done < lines.size()) {
    const long written = file_.Write(lines.substr(done), stop_, reason);
    if (written < 0) {
      if (reason.empty()) reason = "it took nothing for too long";
      // The lines that made it whole stay; the rest of the last one goes.
      const std::size_t lastNewline =
          done == 0 ? std::string_view::npos : lines.rfind('\n', done - 1);
      const std::size_t kept = lastNewline == std::string_view::npos ? 0 : lastNewline + 1;
      std::string ignored;
      file_.Truncate(committed_ + kept, ignored);
      committed_ += kept;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  committed_ += lines.size();
  return true;
}

void RecordingWriter::Run() {
  RecordingFile::PrepareWriterThread();
  auto lastSync = Steady::now();
  bool unsynced = false;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait_for(lock, kInterval, [&] { return kicked_ || closing_ || givenUp_.load(); });
    if (givenUp_.load()) break;
    kicked_ = false;
    writing_.swap(waiting_);
    lastTaken_ = Steady::now();
    const std::uint64_t through = appended_;
    const bool closing = closing_;
    lock.unlock();

    std::string reason;
    bool ok = true;
    if (!writing_.empty()) {
      ok = WriteWhole(writing_, reason);
      unsynced = true;
    }
    const auto now = Steady::now();
    if (ok && unsynced && (closing || now - lastSync >= kSyncInterval)) {
      ok = file_.Sync(reason);
      lastSync = now;
      unsynced = false;
    }

    if (!ok) {
      // What is left, whole lines only, is kept on the disk.
      std::string ignored;
      file_.Sync(ignored);
    }

    lock.lock();
    writing_.clear();
    // A burst's buffer goes again; a game's usual half second of lines fits in far less.
    if (writing_.capacity() > kMaxWaiting / 16) std::string().swap(writing_);
    if (!ok) GiveUp(reason);
    done_ = through;
    written_.notify_all();
    if (closing || givenUp_.load()) break;
  }
  std::string().swap(writing_);
  finished_ = true;
  written_.notify_all();
}

}  // namespace plonk
