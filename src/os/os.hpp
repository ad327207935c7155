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

// Windows: Ctrl+C and Ctrl+Break call stop(SIGINT), the console window closed or the session
// ending stop(SIGTERM), from a thread of the system's; the program then has a few seconds to
// end on its own. Elsewhere the signals themselves come, and this does nothing.
void OnStopRequest(void (*stop)(int signal));

// A file name given in UTF-8 (an argument, a script) as a path, and back, for messages.
std::filesystem::path PathOfUtf8(std::string_view text);
std::string Utf8OfPath(const std::filesystem::path& path);

// std::fopen for any path, the mode as fopen's, always binary.
std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);
// A file created or emptied for writing, as a descriptor (for libraries that take one);
// -1 with errno set.
int CreateFileDescriptor(const std::filesystem::path& path);
// A descriptor for writing a file that is to be replaced: created when it is not there (created
// says so), else opened without emptying it; regular says whether it is a regular file (not a
// pipe or a terminal). -1 with errno set.
int OpenToReplace(const std::filesystem::path& path, bool& created, bool& regular);
// Writes a first part of data: the bytes written, or -1 with errno set.
long WriteSome(int fd, std::string_view data);
// Cuts a regular file to size bytes and leaves its write position there; false with errno set.
bool CutFile(int fd, std::uint64_t size);
// Writes a file's data through to the disk; false with errno set.
bool SyncFile(int fd);
// Closes a descriptor; false with errno set.
bool CloseFile(int fd);

// Whether files can be made in a folder; false with errno set.
bool CanWriteIn(const std::filesystem::path& folder);

// Where the player's pictures go: the system's pictures folder (xdg-user-dir PICTURES; on
// Windows the Known Folder for pictures), else the home folder, else the current one.
std::filesystem::path PicturesFolder();

// Windows: the default display adapter as Direct3D 9 names it (d3d9.dll loaded for the
// question and let go), for telling a GPU from Microsoft's software one; nothing elsewhere or
// without Direct3D.
struct DisplayAdapter {
  unsigned vendor = 0;  // PCI vendor id; 0x1414 is Microsoft's (WARP)
  std::string description;
};
std::optional<DisplayAdapter> Direct3DAdapter();

}  // namespace plonk
