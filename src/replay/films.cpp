#include "replay/films.hpp"

#include <algorithm>

#include "platform/host.hpp"
#include "platform/timing.hpp"

namespace plonk {

Films::Films(const Script& script, const std::filesystem::path& outDir, std::int64_t lastPeriod) {
  for (const ScriptEvent& event : script.events) {
    if (event.period > lastPeriod) break;
    if (event.type == ScriptEvent::Type::Film) {
      Film film;
      film.name = event.name;
      film.path = outDir / (event.name + ".gif");
      film.start = event.period;
      film.last = lastPeriod;
      film.next = event.period;
      films_.push_back(std::move(film));
    } else if (event.type == ScriptEvent::Type::Cut) {
      // The reader let this cut through, so a film or a video of that name is running: when
      // it is a film, the latest one of that name (an earlier one was cut already).
      for (auto film = films_.rbegin(); film != films_.rend(); ++film) {
        if (film->name == event.name) {
          if (!film->cut) film->last = event.period;
          film->cut = true;
          break;
        }
      }
    }
  }
  UpdateNextFrame();
}

Films::~Films() = default;

void Films::Show(std::int64_t through, const Screen::Pixels& pixels) {
  if (through < nextFrame_) return;
  for (Film& film : films_) {
    if (film.done || film.next > through) continue;
    // Every frame not taken yet, through the earlier of through and the film's end.
    const std::int64_t count =
        FramesThrough(std::min(through, film.last) - film.start) - film.taken;
    if (!film.writer) film.writer = std::make_unique<GifWriter>(film.path, kFrameHundredths);
    film.writer->AddFrame(pixels);
    film.writer->RepeatFrame(count - 1);
    film.taken += count;
    film.next = film.start + FrameOffset(film.taken);
    if (film.next > film.last) {
      film.writer->Close();
      film.writer.reset();
      film.done = true;
    }
  }
  UpdateNextFrame();
}

void Films::Finish() {
  for (Film& film : films_) {
    if (film.writer) film.writer->Close();
    film.writer.reset();
    film.done = true;
  }
  nextFrame_ = kForever;
}

void Films::UpdateNextFrame() {
  nextFrame_ = kForever;
  for (const Film& film : films_) {
    if (!film.done) nextFrame_ = std::min(nextFrame_, film.next);
  }
}

}  // namespace plonk
