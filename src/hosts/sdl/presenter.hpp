#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/screen.hpp"

namespace plonk {

// The game's window: the 320x200 palette image, blown up by whole pixels into a render
// target and then smoothly to the 4:3 rectangle of the window, on a black border.
class Presenter {
 public:
  static constexpr const char* kTitle = "Plonkatronicwhizzle!";

  Presenter();
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Opens the window (SDL video must be initialised); false with SDL's reason in error.
  bool Open(std::string& error);

  // Takes a new picture (palette indices) for the next Present.
  void Upload(const Screen::Pixels& pixels);
  // Draws the window afresh and shows it.
  void Present();
  // The window changed size or the renderer lost its textures' contents.
  void Invalidate() { scaledStale_ = true; }
  void ToggleFullscreen();
  SDL_Window* Window() const { return window_; }

  // Whether presenting waits for the display's refresh (tried out when the window opens).
  bool HasVsync() const { return vsync_; }
  // The display's refresh rate in hertz (60 when it is not known).
  int RefreshRate() const;

 private:
  void Compose();
  bool PresentsWaitForRefresh();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;  // 320x200, nearest
  SDL_Texture* scaled_ = nullptr;  // a whole multiple of 320x200, linear
  int scaledWidth_ = 0;
  int scaledHeight_ = 0;
  bool scaledStale_ = true;
  bool targets_ = false;
  bool vsync_ = false;
  int maxTexture_ = 4096;
  std::array<std::uint32_t, 256> colours_{};
};

}  // namespace plonk
