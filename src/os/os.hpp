#pragma once

// What differs between the systems the programs run on (POSIX, Windows): arguments, the
// console, file names and files, the pictures folder. Each system has its own file
// (os_posix.cpp, os_windows.cpp); the callers do not know which.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plonk {

// The program's arguments in UTF-8. POSIX hands main bytes already; Windows hands it the
// ANSI code page, so they are taken again from the wide command line.
class ProgramArguments {
 public:
  ProgramArguments(int argc, char** argv);
  int Count() const { return static_cast<int>(pointers_.size()) - 1; }
  // argv as getopt takes it, ending in a null pointer.
  char** Values() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

// Before anything is printed: a window program started from a console writes there (when its
// output is not sent elsewhere already), and the standard streams carry bytes as they are, so
// a text is the same on every system (no \r before \n).
void PrepareStandardStreams();

// The one way a program says a problem: "NAME: message" on standard error, NAME being the one
// its main set (SetProgramName; "plonk" until then).
void SetProgramName(std::string_view name);
void Complain(std::string_view message);

// Windows: Ctrl+C and Ctrl+Break call stop(SIGINT), the console window closed or the session
// ending stop(SIGTERM), from a thread of the system's; the program then has a few seconds to
// end on its own. Elsewhere the signals themselves come, and this does nothing.
void OnStopRequest(void (*stop)(int signal));
// SIGINT, SIGTERM and SIGHUP (a closed terminal, where there are such) call stop with the
// signal, in a signal handler's context (so stop only notes it); on Windows the console's
// requests too (OnStopRequest).
void CatchStopSignals(void (*stop)(int signal));

// A file name given in UTF-8 (an argument, a script) as a path, and back, for messages.
std::filesystem::path PathOfUtf8(std::string_view text);
std::string Utf8OfPath(const std::filesystem::path& path);

// std::fopen for any path, the mode as fopen's, always binary.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);
// A file created or emptied for writing, as a descriptor (for libraries that take one);
// -1 with errno set.
int CreateFileDescriptor(const std::filesystem::path& path);
// How OpenToReplace found the file it opened.
struct OpenedFile {
  bool created = false;         // made by the open: it was not there
  bool regular = false;         // a regular file (not a pipe, a FIFO or a terminal)
  bool standardOutput = false;  // descriptor 1's own file, shared with whoever opened it
};
// A descriptor for writing a file that is to be replaced: created when it is not there, else
// opened without emptying it. "-", and any name of the process's own standard output
// ("/dev/stdout", "/dev/fd/1"), give a copy of descriptor 1, so that its place (">> log"
// appends) is kept. A FIFO no one reads fails at once (errno ENXIO) instead of waiting for a
// reader; a pipe, a FIFO or a terminal opened by name is written without blocking (see
// WaitWritable). -1 with errno set.
int OpenToReplace(const std::filesystem::path& path, OpenedFile& opened);
// Takes the advisory lock of a file for writing, held until the descriptor is closed, so that
// two programs never write one file at once; false with errno EWOULDBLOCK when another holds it.
bool LockForWriting(int fd);
// Whether a descriptor that is not a regular file can take a write now, waiting at most millis;
// true where writes just block (Windows).
bool WaitWritable(int fd, int millis);
// For a thread that writes files: a pipe closed under it, or a file grown past the size limit,
// fails the write instead of ending the process (POSIX signals them to the writing thread).
void PrepareWritingThread();
// From now on what the process prints on standard output goes to standard error (a recording
// has standard output to itself).
void StandardOutputToError();
// Writes a first part of data: the bytes written, or -1 with errno set.
long WriteSome(int fd, std::string_view data);
// Cuts a regular file to size bytes and leaves its write position there; false with errno set.
bool CutFile(int fd, std::uint64_t size);
// Writes a file's data through to the disk; false with errno set.
bool SyncFile(int fd);
// Closes a descriptor; false with errno set.
bool CloseFile(int fd);

// The sound library's own error lines (ALSA prints one for every device it cannot open) go
// nowhere from now on, so that looking for sound again and again says nothing. Nothing to do
// where there is no such library.
void SilenceSoundLibraryErrors();

// Whether files can be made in a folder; false with errno set.
bool CanWriteIn(const std::filesystem::path& folder);
// Whether the player may write an existing file or into an existing folder: it allows the
// player to, and its mode or attributes do not make it read-only (which holds for root too).
bool CanWriteFile(const std::filesystem::path& path);
// A new file for writing (none of that name may exist), created with these permissions from the
// first byte on (rw-r--r-- as 0644; Windows keeps only whether it is read-only); -1 with errno set.
int CreateNewFile(const std::filesystem::path& path, std::filesystem::perms permissions);

// The folder the player's settings live in: $XDG_CONFIG_HOME, else ~/.config (POSIX); the
// roaming application-data folder on Windows, under any profile name. Empty when none is known.
std::filesystem::path SettingsFolder();

// Where the player's pictures go: the system's pictures folder (xdg-user-dir PICTURES; on
// Windows the Known Folder for pictures), else the home folder, else the current one.
std::filesystem::path PicturesFolder();
// Where the player's videos go, the same way (xdg-user-dir VIDEOS; the Videos Known Folder).
std::filesystem::path VideosFolder();

// The calling thread (and the threads it starts from now on) runs at the lowest priority, so
// that work in the background never takes time from the game's threads.
void LowerThisThreadsPriority();

// Windows: the default display adapter as Direct3D 9 names it (d3d9.dll loaded for the
// question and let go), for telling a GPU from Microsoft's software one; nothing elsewhere or
// without Direct3D.
struct DisplayAdapter {
  unsigned vendor = 0;  // PCI vendor id; 0x1414 is Microsoft's (WARP)
  std::string description;
};
std::optional<DisplayAdapter> Direct3DAdapter();

}  // namespace plonk
