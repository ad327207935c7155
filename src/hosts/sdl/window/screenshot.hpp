#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/screen.hpp"

namespace plonk {

// F12's pictures: the screen as the runner's palette-indexed PNG, in a folder of the player's.

// plonk-YYYYMMDD-HHMMSS.png for the local time, with -N before the extension for N >= 2.
std::string ShotFileName(const std::tm& local, int n);

// The folder the player named for the shots, made if it is missing, before the window opens;
// false with the reason when it cannot be made or written in.
bool PrepareShotsFolder(const std::filesystem::path& folder, std::string& error);

// Writes the picture to the first free name in folder; the path written, or nothing with the
// reason in error.
std::optional<std::filesystem::path> SaveShot(const std::filesystem::path& folder,
                                              const Screen::Pixels& pixels, std::time_t when,
                                              std::string& error);

}  // namespace plonk
