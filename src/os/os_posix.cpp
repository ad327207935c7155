#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include "os/os.hpp"
#include "os/run_log.hpp"

namespace plonk {

// Points at main's own strings and leaves texts_ empty; the closing null is the one entry Count
// leaves out.
ProgramArguments::ProgramArguments(int argc, char** argv) : pointers_(argv, argv + argc) {
  pointers_.push_back(nullptr);
}

void PrepareStandardStreams() {}

void OnStopRequest(void (*)(int)) {}

void CatchStopSignals(void (*stop)(int)) {
  struct sigaction action {};
  action.sa_handler = stop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaction(signal, &action, nullptr);
}

std::filesystem::path PathOfUtf8(std::string_view text) {
  return std::filesystem::path(text);
}

std::string Utf8OfPath(const std::filesystem::path& path) {
  return path.string();
}

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

int CreateFileDescriptor(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

namespace {

// Whether two descriptors are one file.
bool SameFile(int fd, int other) {
  struct stat a {};
  struct stat b {};
  return ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace

int OpenToReplace(const std::filesystem::path& path, OpenedFile& opened) {
  opened = OpenedFile{};
  int fd = -1;
  if (path == "-") {
    fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    opened.standardOutput = fd >= 0;
  } else {
    // Without blocking: a FIFO with no reader fails with ENXIO rather than waiting for one.
    constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NONBLOCK;
    fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    opened.created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), kFlags);
    if (fd >= 0 && !opened.created && SameFile(fd, STDOUT_FILENO)) {
      // Standard output by another name: a new open of it would start at its beginning.
      ::close(fd);
      fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
      opened.standardOutput = fd >= 0;
    }
  }
  struct stat info {};
  if (fd >= 0 && ::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    if (opened.created) ::unlink(path.c_str());
    errno = error;
    return -1;
  }
  opened.regular = fd >= 0 && S_ISREG(info.st_mode);
  // A regular file opened by name waits for nothing; its writes block as a file's do.
  if (fd >= 0 && opened.regular && !opened.standardOutput)
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool LockForWriting(int fd) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool WaitWritable(int fd, int millis) {
  pollfd ready{fd, POLLOUT, 0};
  const int got = ::poll(&ready, 1, millis);
  // An error or a hang-up shows in the write that follows.
  return got != 0 && !(got < 0 && errno == EINTR);
}

void PrepareWritingThread() {
  sigset_t writeSignals;
  sigemptyset(&writeSignals);
  sigaddset(&writeSignals, SIGPIPE);
  sigaddset(&writeSignals, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &writeSignals, nullptr);
}

void StandardOutputToError() {
  std::fflush(stdout);
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

long WriteSome(int fd, std::string_view data) {
  ssize_t written;
  // Only an interrupted call is repeated; a short count goes back to the caller, who sends the
  // rest.
  do {
    written = ::write(fd, data.data(), data.size());
  } while (written < 0 && errno == EINTR);
  return static_cast<long>(written);
}

bool CutFile(int fd, std::uint64_t size) {
  const auto at = static_cast<off_t>(size);
  // ftruncate does not move the write position, so it is set separately.
  return ::ftruncate(fd, at) == 0 && ::lseek(fd, at, SEEK_SET) == at;
}

bool SyncFile(int fd) {
  return ::fsync(fd) == 0;
}

bool CloseFile(int fd) {
  // An interrupted close counts as done: on Linux the descriptor is already released, and closing
  // again could hit another file.
  return ::close(fd) == 0 || errno == EINTR;
}

namespace {

// libasound's error handler, of the type it takes (the variadic arguments are not read).
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void SilenceSoundLibraryErrors() {
  // The library the sound driver loads is the one loaded here (the same soname), so its handler
  // is ours; it stays loaded.
  static const bool silenced = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (alsa == nullptr) alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (alsa == nullptr) return false;
    using SetHandler = int (*)(AlsaErrorHandler);
    const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set != nullptr) set(&QuietAlsa);
    return set != nullptr;
  }();
  (void)silenced;
}

bool CanWriteIn(const std::filesystem::path& folder) {
  // Making a file in a folder takes search permission as well as write permission.
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool CanWriteFile(const std::filesystem::path& path) {
  // Root may write anything: a file or folder with no write bit is still meant to stay as it is.
  struct stat info {};
  return ::access(path.c_str(), W_OK) == 0 && ::stat(path.c_str(), &info) == 0 &&
         (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

int CreateNewFile(const std::filesystem::path& path, std::filesystem::perms permissions) {
  const auto mode = static_cast<mode_t>(permissions & std::filesystem::perms::mask);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  // The umask may have taken bits away: the mode is set again before anything is written.
  if (fd >= 0 && ::fchmod(fd, mode) != 0) {
    const int saved = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = saved;
    return -1;
  }
  return fd;
}

std::filesystem::path SettingsFolder() {
  // A relative XDG_CONFIG_HOME is to be ignored.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != 0) return std::filesystem::path(home) / ".config";
  return {};
}

namespace {

// The folder xdg-user-dir names for kind, else the home folder, else the current one.
std::filesystem::path UserFolder(const char* kind) {
  const std::string command = std::string("xdg-user-dir ") + kind + " 2>/dev/null";
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char line[4096];
    std::string folder;
    if (std::fgets(line, sizeof line, pipe) != nullptr) folder = line;
    const int status = pclose(pipe);
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
      folder.pop_back();
    if (status == 0 && !folder.empty()) return folder;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) return home;
  return ".";
}

}  // namespace

std::filesystem::path PicturesFolder() {
  return UserFolder("PICTURES");
}

std::filesystem::path VideosFolder() {
  return UserFolder("VIDEOS");
}

void LowerThisThreadsPriority() {
#ifdef __linux__
  // Linux's idle class runs only on a core that nothing else wants, and gives way at once when
  // the game's thread wakes (nice 19 alone let a wait be 1.4 ms late under a clip's encoding);
  // the threads this one starts inherit it. Elsewhere the nice value is the whole process's,
  // so it is left alone.
  sched_param param{};
  if (::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &param) != 0)
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
#endif
}

// Standard error is all there is: a terminal, a file, a pipe, or the desktop's own log.
void StartRunLog(std::string_view) {}
void StopRunLog() {}
std::string RunMessages() {
  return {};
}
bool StandardErrorSeen() {
  return true;
}
void ShowMessageBox(std::string_view, bool) {}

std::optional<DisplayAdapter> Direct3DAdapter() {
  return std::nullopt;
}

}  // namespace plonk
