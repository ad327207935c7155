// Its own failures: 120 (no program named), 121 (it could not be started).
// Starts a program as Explorer, a shortcut or "Open with" do: no console to attach (this is a
// window program itself) and no standard handles. Waits for it and exits with its status.
//   start_detached.exe PROGRAM [ARGUMENT]...
#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <string>

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count < 2) return 120;
  std::wstring line;
  for (int i = 1; i < count; ++i) {
    if (i > 1) line += L' ';
    line += L'"';
    line += args[i];
    line += L'"';
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // and every one of them null
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                      nullptr, &startup, &process))
    return 121;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}
