// The game-only build has no runner to play a clip's game again.

#include "clips/clip_render.hpp"
#include "media/output_file.hpp"

namespace plonk {

void RenderClip(std::string_view, std::int64_t, int, const std::filesystem::path&) {
  throw OutputError("this build has no runner, which clips need");
}

void RenderClip(const Script&, std::int64_t, int, const std::filesystem::path&) {
  throw OutputError("this build has no runner, which clips need");
}

std::filesystem::path ClipPath(const std::filesystem::path& folder, std::time_t) {
  return folder / "plonk.mp4";
}

}  // namespace plonk
