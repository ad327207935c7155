#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "hosts/realtime/picture_scaler.hpp"
#include "platform/screen.hpp"

namespace plonk {

// The game's window: the 320x200 palette picture at 4:3 in the largest rectangle that fits, on
// a black border. Two ways to draw it:
// - the window's own pixels (no GPU, or OpenGL that a CPU rasteriser would run): the picture
//   is scaled in one pass on the CPU, only where it changed, and only that is sent to the
//   display;
// - a GPU renderer: the picture is uploaded as a 320x200 texture, blown up by whole pixels into
//   a render target and then smoothly to the 4:3 rectangle.
// Both show each game pixel as a flat block with blended edges where the stretch is not whole.
class Presenter {
 public:
  static constexpr const char* kTitle = "Plonkatronicwhizzle!";

  Presenter();
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Opens the window (SDL video must be initialised); false with SDL's reason in error.
  bool Open(std::string& error);

  // Takes a new picture (palette indices) for the next present; returns whether it differs
  // from the one taken before (there is nothing to show otherwise).
  bool Upload(const Screen::Pixels& pixels);
  // A present in two steps, so that events can be taken between them: Compose draws what
  // changed, Show puts it on the display (on a GPU path it may wait for the refresh).
  void Compose();
  void Show();
  void Present() {
    Compose();
    Show();
  }
  // The window changed size, was uncovered, or the renderer lost its textures' contents:
  // the next present draws everything.
  void Invalidate() { stale_ = true; }
  // Fullscreen on the window's display, and back to the window as it was. Where no window
  // manager carries out the request (the window keeps its size), the window is made a
  // borderless one covering the display instead.
  void ToggleFullscreen();
  bool Fullscreen() const { return fullscreen_; }
  SDL_Window* Window() const { return window_; }
  // The volume the player last set with F9 or F10 in this window (none until then), for every
  // loop the window shows and for the settings file at the end.
  void KeepVolume(int volume) { keptVolume_ = volume; }
  std::optional<int> KeptVolume() const { return keptVolume_; }
  // A progress bar in the letterbox, filled to fraction (0..1; below 0: none). Returns
  // whether the window needs a present to show the change.
  bool SetBar(double fraction);

  // Whether presenting waits for the display's refresh (tried out when the window opens).
  bool HasVsync() const { return vsync_; }
  // The display's refresh rate in hertz (60 when it is not known).
  int RefreshRate() const;
  // "window pixels" or the renderer's name (opengl, ...), for diagnostics.
  std::string PathName() const;

 private:
  bool OpenRenderer(std::string& error);
  void ComposeSurface();
  void ComposeRenderer();
  void UploadTexture();
  // The bar as it stands, for an output of that size; for the window's pixels, its area goes
  // with the next Show.
  void DrawBarSurface(SDL_Surface* surface);
  void DrawBarRenderer(int outWidth, int outHeight);
  // Where the bar goes on an output of that size (it is drawn from then on); false when there is
  // no bar, or no room for one.
  bool TakeBar(int outWidth, int outHeight, SDL_Rect& track, SDL_Rect& filled);
  bool PresentsWaitForRefresh();

  SDL_Window* window_ = nullptr;
  bool fullscreen_ = false;
  std::optional<int> keptVolume_;
  bool byHand_ = false;  // fullscreen as a borderless desktop-sized window (no window manager)
  SDL_Rect windowed_{};  // where the window was before fullscreen
  Screen::Pixels picture_{};
  bool stale_ = true;  // everything must be drawn again
  bool vsync_ = false;
  double bar_ = -1;  // the progress bar's fraction; below 0: none
  bool barStale_ = false;

  // The window's pixels.
  SDL_Surface* surface_ = nullptr;  // as last drawn into; the window owns it
  int outWidth_ = 0;                // the part of it that the window shows
  int outHeight_ = 0;
  PictureScaler scaler_;
  PictureScaler::Colours colours_{};
  Screen::Pixels drawn_{};  // the picture the window's pixels show
  std::array<SDL_Rect, kMaxAreas + 1> dirty_{};
  int dirtyCount_ = 0;

  // A GPU renderer.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;  // 320x200, nearest
  SDL_Texture* scaled_ = nullptr;  // a whole multiple of 320x200, linear
  int scaledWidth_ = 0;
  int scaledHeight_ = 0;
  bool textureStale_ = true;
  bool targets_ = false;
  int maxTexture_ = 4096;
};

}  // namespace plonk
