#pragma once

// What a run says when nobody may be reading: on Windows a window program started from
// Explorer, a shortcut or "Open with" has no console, so its standard error also goes to a log
// (%LOCALAPPDATA%\plonk\plonk.log, the last few runs kept) and the program can show a message
// box. Elsewhere standard error is all there is, and these do nothing.

#include <string>
#include <string_view>

namespace plonk {

// How many runs the log keeps, this one included.
inline constexpr int kLoggedRuns = 5;
// The start of the line that opens each run in the log.
inline constexpr std::string_view kRunMark = "== ";

// The log's text keeping only its last runs (each from a line starting with kRunMark; text
// before the first such line is dropped with the runs).
std::string KeepLastRuns(std::string_view log, int runs);

// Windows: from here on, what is written to standard error also goes to the log, under a line
// of kRunMark, the local time and what, and stays where it went before (a console, a file).
// Once only; nothing elsewhere.
void StartRunLog(std::string_view what);
// Windows: standard error goes only where it went before StartRunLog again, and everything
// written until now is in the log. Safe to call more than once (and at exit, which calls it).
void StopRunLog();
// What the run wrote to standard error between StartRunLog and StopRunLog (the first 64 KB).
std::string RunMessages();

// Whether anyone can read standard error: false for a window program on Windows that was
// started with no console to attach and no file or pipe for it; true elsewhere.
bool StandardErrorSeen();
// Windows: text in a message box titled "Plonkatronicwhizzle" (a warning's icon or an error's),
// returning once it is closed. Nothing elsewhere.
void ShowMessageBox(std::string_view text, bool error);

}  // namespace plonk
