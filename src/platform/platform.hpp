#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/convert.hpp"
#include "platform/errors.hpp"
#include "platform/keyboard.hpp"
#include "platform/random.hpp"
#include "platform/screen.hpp"
#include "platform/speaker.hpp"
#include "platform/timing.hpp"

namespace plonk {

// The host is the hosts' business: the game sees only the services below.
class Host;

// Every platform operation the game calls, under its own name. The screen, keyboard, tone
// queue and random state are shared code; the host decides only how waits pass.
class Platform {
 public:
  Platform(Host& host, Keyboard& keyboard) : host_(host), keyboard_(keyboard) {}

  // Screen and text.
  void OpenScreen() { screen_.OpenScreen(); }
  void ClearScreen() { screen_.ClearScreen(); }
  void SetTextColour(int colour) { screen_.SetTextColour(colour); }
  void SetTextPosition(int row, int column) { screen_.SetTextPosition(row, column); }
  void PrintText(std::string_view text, bool endLine) { screen_.PrintText(text, endLine); }
  void PrintNumber(std::int16_t value, bool endLine) { screen_.PrintNumber(value, endLine); }
  void PrintNumber(float value, bool endLine) { screen_.PrintNumber(value, endLine); }
  void DrawLine(double x1, double y1, double x2, double y2, int colour) {
    screen_.DrawLine(x1, y1, x2, y2, colour);
  }
  void DrawBox(double x1, double y1, double x2, double y2, int colour) {
    screen_.DrawBox(x1, y1, x2, y2, colour);
  }
  void FillBox(double x1, double y1, double x2, double y2, int colour) {
    screen_.FillBox(x1, y1, x2, y2, colour);
  }
  void PlotPixel(double x, double y, int colour) { screen_.PlotPixel(x, y, colour); }
  void DrawEllipse(double x, double y, double radius, int colour) {
    screen_.DrawEllipse(x, y, radius, colour);
  }
  void DrawEllipse(double x, double y, double radius, int colour, double aspect) {
    screen_.DrawEllipse(x, y, radius, colour, aspect);
  }
  void CaptureImage(double x1, double y1, double x2, double y2, std::span<std::uint8_t> buffer) {
    screen_.CaptureImage(x1, y1, x2, y2, buffer);
  }
  void PasteImage(double x, double y, std::span<const std::uint8_t> buffer, PasteMode mode) {
    screen_.PasteImage(x, y, buffer, mode);
  }

  // Keyboard, pauses and the end.
  KeyText ReadKey() { return keyboard_.ReadKey(); }
  // Waits n whole seconds (18 n + round(n / 5) clock ticks, to a tick boundary) or until a key
  // goes down; 0 waits for a key only. The key is not taken.
  void Pause(std::int32_t seconds);
  [[noreturn]] void EndProgram();

  // Tones, clock, random numbers.
  // Waits for the tone before it, queues its own and returns.
  void PlayTone(int frequency, double duration);
  float ReadClock() const;
  void SeedRandom(double value) { random_.SeedRandom(value); }
  float NextRandom() { return random_.NextRandom(); }

  // For hosts, the runner and tests.
  std::int64_t Now() const { return now_; }
  const Screen& GetScreen() const { return screen_; }
  Screen& GetScreen() { return screen_; }
  const Speaker& GetSpeaker() const { return speaker_; }
  const Random& GetRandom() const { return random_; }
  Keyboard& GetKeyboard() { return keyboard_; }

 private:
  Host& host_;
  Keyboard& keyboard_;
  Screen screen_;
  Speaker speaker_;
  Random random_;
  std::int64_t now_ = 0;
};

}  // namespace plonk
