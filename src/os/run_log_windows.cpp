// windows.h before the headers that build on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "os/os.hpp"
#include "os/run_log.hpp"

namespace plonk {

namespace {

constexpr std::size_t kMessagesKept = 64 * 1024;
// Written into the pipe when the log stops: the copier stops there. Its end of the pipe may
// never be reached, since a process started from here (Wine's desktop, started by the first
// window) can hold a copy of the writing end. Text never holds a NUL.
constexpr std::string_view kEndMark("\0plonk: end of the log\0", 24);

// Standard error through a pipe whose reader copies it to the log, to where it went before, and
// to memory for a message box.
struct RunLog {
  std::FILE* file = nullptr;
  int before = -1;  // where standard error went before, or -1: nowhere
  int reader = -1;
  int ender = -1;           // a writing end of the pipe, for the end mark
  int fd = -1;              // standard error's descriptor
  HANDLE copier = nullptr;  // the thread that copies
  CRITICAL_SECTION lock;    // over said
  std::string said;
};
// Never destroyed: the copier may still run while the program's statics go.
RunLog* runLog = nullptr;

std::filesystem::path LogFolder() {
  PWSTR folder = nullptr;
  std::filesystem::path path;
  if (SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &folder) == S_OK)
    path = std::filesystem::path(folder) / L"plonk";
  CoTaskMemFree(folder);
  return path;
}

// The log keeping the runs before this one, then this run's first line; open to add to.
std::FILE* OpenLog(std::string_view what) {
  const std::filesystem::path folder = LogFolder();
  if (folder.empty()) return nullptr;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::filesystem::path path = folder / L"plonk.log";
  std::string text;
  if (std::FILE* old = OpenFile(path, "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, old)) > 0;)
      text.append(buffer, got);
    std::fclose(old);
  }
  text = KeepLastRuns(text, kLoggedRuns - 1);
  SYSTEMTIME now;
  GetLocalTime(&now);
  char when[32];
  std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond);
  text += std::string(kRunMark) + when + std::string(what) + "\n";
  std::FILE* file = OpenFile(path, "w");
  if (file == nullptr) return nullptr;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fflush(file);
  return file;
}

void Emit(RunLog* log, std::string_view text) {
  if (text.empty()) return;
  if (log->file != nullptr) {
    std::fwrite(text.data(), 1, text.size(), log->file);
    std::fflush(log->file);
  }
  if (log->before >= 0) _write(log->before, text.data(), static_cast<unsigned>(text.size()));
  EnterCriticalSection(&log->lock);
  const std::size_t room = kMessagesKept - std::min(kMessagesKept, log->said.size());
  log->said.append(text.data(), std::min(text.size(), room));
  LeaveCriticalSection(&log->lock);
}

// How many of text's last bytes may be the start of the end mark, cut by a read.
std::size_t MarkStartAtEnd(std::string_view text) {
  for (std::size_t n = std::min(text.size(), kEndMark.size() - 1); n > 0; --n) {
    if (text.substr(text.size() - n) == kEndMark.substr(0, n)) return n;
  }
  return 0;
}

DWORD WINAPI Copy(void* argument) {
  auto* log = static_cast<RunLog*>(argument);
  char buffer[4096];
  std::string held;  // read, not yet copied
  for (int got; (got = _read(log->reader, buffer, sizeof buffer)) > 0;) {
    held.append(buffer, static_cast<std::size_t>(got));
    const std::size_t mark = held.find(kEndMark);
    if (mark != std::string::npos) {
      Emit(log, std::string_view(held).substr(0, mark));
      return 0;
    }
    const std::size_t keep = MarkStartAtEnd(held);
    Emit(log, std::string_view(held).substr(0, held.size() - keep));
    held.erase(0, held.size() - keep);
  }
  Emit(log, held);
  return 0;
}

}  // namespace

void StartRunLog(std::string_view what) {
  if (runLog != nullptr) return;
  int ends[2];
  if (_pipe(ends, 4096, _O_BINARY | _O_NOINHERIT) != 0) return;
  std::fflush(stderr);
  // A window program started with no standard handles has a standard error stream with no
  // descriptor (-2), which freopen refuses: it is given descriptor 2, which the pipe becomes.
  if (_fileno(stderr) < 0) stderr->_file = 2;
  auto* log = new RunLog;
  log->fd = _fileno(stderr);
  const intptr_t handle = _get_osfhandle(log->fd);
  if (handle != -1 && handle != -2) log->before = _dup(log->fd);
  log->file = OpenLog(what);
  log->reader = ends[0];
  if (_dup2(ends[1], log->fd) != 0) {
    _close(ends[0]);
    _close(ends[1]);
    if (log->before >= 0) _close(log->before);
    if (log->file != nullptr) std::fclose(log->file);
    delete log;
    return;
  }
  log->ender = ends[1];
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  InitializeCriticalSection(&log->lock);
  log->copier = CreateThread(nullptr, 0, Copy, log, 0, nullptr);
  if (log->copier == nullptr) {
    // No copier: standard error goes back where it went, and no log is kept.
    if (log->before >= 0) _dup2(log->before, log->fd);
    _close(log->reader);
    _close(log->ender);
    if (log->file != nullptr) std::fclose(log->file);
    return;
  }
  runLog = log;
  std::atexit(StopRunLog);
}

void StopRunLog() {
  RunLog* log = runLog;
  if (log == nullptr || log->copier == nullptr) return;
  std::fflush(stderr);
  // Standard error back where it went, then the end mark after everything it wrote: the
  // copier copies up to the mark and stops (within a bound, whatever happens to it).
  if (log->before >= 0) {
    _dup2(log->before, log->fd);
  } else {
    _close(log->fd);
  }
  _write(log->ender, kEndMark.data(), static_cast<unsigned>(kEndMark.size()));
  _close(log->ender);
  WaitForSingleObject(log->copier, 5000);
  CloseHandle(log->copier);
  log->copier = nullptr;
  if (log->file != nullptr) std::fclose(log->file);
  log->file = nullptr;
}

std::string RunMessages() {
  if (runLog == nullptr) return {};
  EnterCriticalSection(&runLog->lock);
  std::string said = runLog->said;
  LeaveCriticalSection(&runLog->lock);
  return said;
}

void ShowMessageBox(std::string_view text, bool error) {
  while (!text.empty() && text.back() == '\n')
    text.remove_suffix(1);
  const std::wstring wide = PathOfUtf8(text).native();
  MessageBoxW(nullptr, wide.c_str(), L"Plonkatronicwhizzle",
              MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONWARNING));
}

}  // namespace plonk
