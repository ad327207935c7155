// Prints the texts of a top-level window's controls (a message box's text and buttons), one a
// line in UTF-8: what the window says, which the X display only shows as pixels.
//   window_text.exe TITLE      exit 1 when no window has that title
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

BOOL CALLBACK PrintText(HWND control, LPARAM) {
  wchar_t text[4096];
  const int length = GetWindowTextW(control, text, 4096);
  if (length <= 0) return TRUE;
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  std::printf("%s\n", out.c_str());
  return TRUE;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  if (args == nullptr || count != 2) return 2;
  HWND window = FindWindowW(nullptr, args[1]);
  if (window == nullptr) return 1;
  EnumChildWindows(window, PrintText, 0);
  return 0;
}
