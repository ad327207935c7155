#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "game/game_state.hpp"
#include "hosts/virtual/virtual_host.hpp"
#include "platform/platform.hpp"

namespace plonk::testing {

// The real game code on the virtual host: state, platform services and a scripted keyboard.
class GameFixture : public ::testing::Test {
 protected:
  Keyboard keyboard;
  VirtualHost host{keyboard};
  Platform io{host, keyboard};
  Game g{io};

  // Sets the run-wide values StartProgram sets, with the screen opened.
  void OpenGame() {
    io.OpenScreen();
    g.state.fieldLeft = 24;
    g.state.fieldTop = 30;
    g.state.soundOn = 1;
  }

  void Press(std::int64_t period, Key key) {
    host.AddInput({period, InputEvent::Type::Press, key, 0});
  }
  void Alt(std::int64_t period, int code) {
    host.AddInput({period, InputEvent::Type::AltCode, {}, code});
  }

  // Runs body until it returns, the program ends, or the run is stopped at stopAt (the game
  // has then finished everything it does at that period). Returns how it ended.
  enum class End { Returned, ProgramEnded, Stopped };
  End Run(const std::function<void()>& body, std::int64_t stopAt = -1) {
    if (stopAt >= 0) {
      host.AddCheckpoint(stopAt);
      host.SetCheckpointCallback([stopAt](std::int64_t p) {
        if (p >= stopAt) throw RunStopped{p};
      });
    }
    try {
      body();
      return End::Returned;
    } catch (const ProgramEnded&) {
      return End::ProgramEnded;
    } catch (const RunStopped&) {
      return End::Stopped;
    }
  }

  const std::vector<ToneRecord>& Tones() const { return host.Tones(); }
  std::uint8_t Pixel(int x, int y) const { return io.GetScreen().At(x, y); }
};

inline Key Char(char c) {
  return Key{KeyKind::Char, c};
}
inline Key Named(KeyKind kind) {
  return Key{kind, 0};
}

}  // namespace plonk::testing
