// windows.h before the headers that build on it.
#include <windows.h>

#include <d3d9.h>
#include <fcntl.h>
#include <io.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "os/os.hpp"
#include "os/run_log.hpp"

namespace plonk {

namespace {

// Asks for the size first, then converts into a string of that size. The length is passed
// explicitly, so no terminator is counted; empty or failing input gives an empty string. One wide
// character can need several bytes: U+00E9 takes two.
std::string Narrow(const wchar_t* text, int length) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

// The reverse of Narrow, with the same two calls; here size counts wide characters, and text needs
// no terminator.
std::wstring Widen(std::string_view text) {
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring out(size > 0 ? static_cast<std::size_t>(size) : 0, L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), size);
  return out;
}

// fopen's mode with the b that Windows needs for bytes to stay bytes.
std::wstring BinaryMode(const char* mode) {
  std::wstring wide = Widen(mode);
  // Appended at the end, which fopen accepts after a plus too: "r+" becomes "r+b".
  if (wide.find(L'b') == std::wstring::npos) wide += L'b';
  return wide;
}

bool IsOpen(HANDLE handle) {
  // A handle can be neither null nor invalid and still lead nowhere; its file type then comes back
  // as unknown.
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Set by OnStopRequest and read by OnConsoleEvent on a thread of the system's.
void (*stopRequested)(int) = nullptr;

// Whether standard error reaches anyone: a console, or a file or pipe it was sent to.
bool errorSeen = false;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  // FALSE passes the event on to the next handler, in the end the system's own, which ends the
  // process.
  if (stopRequested == nullptr) return FALSE;
  const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  stopRequested(interrupt ? SIGINT : SIGTERM);
  // TRUE marks the event as handled, so the process runs on and can stop in its own time.
  if (interrupt) return TRUE;
  // The console is going (closed, logged off, shut down): returning would end the process at
  // once, so this thread waits while the program ends itself, which ends this thread too.
  Sleep(10000);
  return TRUE;
}

}  // namespace

ProgramArguments::ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i)
      texts_.push_back(Narrow(wide[i], static_cast<int>(wcslen(wide[i]))));
    LocalFree(wide);
  } else {
    // Without the wide command line, main's arguments are taken as they came.
    texts_.assign(argv, argv + argc);
  }
  // A loop of its own, after texts_ has stopped growing: a vector that grows moves its strings,
  // and pointers taken earlier could dangle.
  for (std::string& text : texts_)
    pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
}

void PrepareStandardStreams() {
  // A window program gets no console; one started from a console writes to it, except
  // where its output was sent elsewhere (a file, a pipe), which it already has.
  const bool out = IsOpen(GetStdHandle(STD_OUTPUT_HANDLE));
  const bool err = IsOpen(GetStdHandle(STD_ERROR_HANDLE));
  errorSeen = err;
  if ((!out || !err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!err) std::freopen("CONOUT$", "w", stderr);
    errorSeen = true;
  }
  for (std::FILE* stream : {stdin, stdout, stderr}) {
    const int fd = _fileno(stream);
    if (fd >= 0) _setmode(fd, _O_BINARY);
  }
}

bool StandardErrorSeen() {
  return errorSeen;
}

void OnStopRequest(void (*stop)(int)) {
  // Stored before the handler is registered, so that the first event already finds it.
  stopRequested = stop;
  SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

void CatchStopSignals(void (*stop)(int)) {
  // No hang-up where there are no terminals of that kind; the console's Ctrl+C and its closing
  // come as SIGINT and SIGTERM.
  std::signal(SIGINT, stop);
  std::signal(SIGTERM, stop);
  OnStopRequest(stop);
}

std::filesystem::path PathOfUtf8(std::string_view text) {
  return std::filesystem::path(Widen(text));
}

std::string Utf8OfPath(const std::filesystem::path& path) {
  const std::wstring& wide = path.native();
  return Narrow(wide.data(), static_cast<int>(wide.size()));
}

std::FILE* OpenFile(const std::filesystem::path& path, const char* mode) {
  // The system's C library knows no "x" (create only): an exclusive open does it.
  if (std::string_view(mode).find('x') != std::string_view::npos) {
    const int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    // Once _fdopen succeeds the stream owns the descriptor and fclose closes it; only on failure
    // is it still ours to close.
    if (file == nullptr) _close(fd);
    return file;
  }
  return _wfopen(path.c_str(), BinaryMode(mode).c_str());
}

int CreateFileDescriptor(const std::filesystem::path& path) {
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
}

int OpenToReplace(const std::filesystem::path& path, OpenedFile& opened) {
  opened = OpenedFile{};
  constexpr int kFlags = _O_WRONLY | _O_BINARY | _O_NOINHERIT;
  int fd = -1;
  if (path == "-") {
    fd = _dup(1);
    opened.standardOutput = fd >= 0;
  } else {
    fd = _wopen(path.c_str(), kFlags | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
    opened.created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = _wopen(path.c_str(), kFlags);
  }
  opened.regular =
      fd >= 0 && GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) == FILE_TYPE_DISK;
  // Standard output's own place: the end of what it holds, as a console's >> leaves it.
  if (opened.standardOutput && opened.regular) _lseeki64(fd, 0, SEEK_END);
  return fd;
}

bool LockForWriting(int fd) {
  // One byte far past any recording's end: the lock keeps another plonk out without keeping
  // readers from the text.
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFEu;
  at.OffsetHigh = 0x7FFFFFFFu;
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return true;
  errno = GetLastError() == ERROR_LOCK_VIOLATION ? EWOULDBLOCK : EIO;
  return false;
}

bool WaitWritable(int, int) {
  return true;
}

void PrepareWritingThread() {}

void StandardOutputToError() {
  std::fflush(stdout);
  _dup2(2, 1);
}

long WriteSome(int fd, std::string_view data) {
  // _write takes a 32-bit count and returns an int, so one call takes at most 1 GiB: of 3 GiB it
  // writes no more than 1073741824 bytes, and the caller goes on from there.
  const auto size = static_cast<unsigned>(std::min<std::size_t>(data.size(), 1u << 30));
  return _write(fd, data.data(), size);
}

bool CutFile(int fd, std::uint64_t size) {
  const auto at = static_cast<long long>(size);
  // _chsize_s returns its error code, which is copied to errno for the callers, who look there.
  const errno_t error = _chsize_s(fd, at);
  if (error != 0) {
    errno = error;
    return false;
  }
  // Changing the size does not set the write position, so it is moved to the new end.
  return _lseeki64(fd, at, SEEK_SET) == at;
}

bool SyncFile(int fd) {
  return _commit(fd) == 0;
}

bool CloseFile(int fd) {
  return _close(fd) == 0;
}

void SilenceSoundLibraryErrors() {}

bool CanWriteIn(const std::filesystem::path& folder) {
  constexpr int kWrite = 2;
  return _waccess(folder.c_str(), kWrite) == 0;
}

bool CanWriteFile(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // A folder's read-only mark means nothing to the system: its permissions tell.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return CanWriteIn(path);
  return (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

int CreateNewFile(const std::filesystem::path& path, std::filesystem::perms permissions) {
  const bool writable =
      (permissions & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
  // A read-only file is still written by the descriptor that creates it.
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                writable ? _S_IREAD | _S_IWRITE : _S_IREAD);
}

std::filesystem::path SettingsFolder() {
  // Through the wide calls, so that a profile name outside the ANSI code page stays whole.
  PWSTR folder = nullptr;
  if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK) {
    std::filesystem::path path(folder);
    CoTaskMemFree(folder);
    return path;
  }
  CoTaskMemFree(folder);
  if (const wchar_t* appData = _wgetenv(L"APPDATA"); appData != nullptr && *appData != 0)
    return appData;
  return {};
}

namespace {

// The Known Folder id names, else the profile folder, else the current one.
std::filesystem::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR folder = nullptr;
  if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK) {
    std::filesystem::path path(folder);
    CoTaskMemFree(folder);
    return path;
  }
  CoTaskMemFree(folder);
  if (const wchar_t* home = _wgetenv(L"USERPROFILE"); home != nullptr && *home != 0) return home;
  return ".";
}

}  // namespace

std::filesystem::path PicturesFolder() {
  return KnownFolder(FOLDERID_Pictures);
}

std::filesystem::path VideosFolder() {
  return KnownFolder(FOLDERID_Videos);
}

void LowerThisThreadsPriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
}

std::optional<DisplayAdapter> Direct3DAdapter() {
  HMODULE library = LoadLibraryW(L"d3d9.dll");
  if (library == nullptr) return std::nullopt;
  using Create = IDirect3D9*(WINAPI*)(UINT);
  const auto create =
      reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(library, "Direct3DCreate9")));
  std::optional<DisplayAdapter> found;
  if (IDirect3D9* d3d = create != nullptr ? create(D3D_SDK_VERSION) : nullptr) {
    D3DADAPTER_IDENTIFIER9 adapter{};
    if (d3d->GetAdapterCount() > 0 &&
        SUCCEEDED(d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &adapter)))
      found = DisplayAdapter{adapter.VendorId, adapter.Description};
    d3d->Release();
  }
  FreeLibrary(library);
  return found;
}

}  // namespace plonk
