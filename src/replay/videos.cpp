/*
 * Turns a script's video and cut events into MP4 files while the replay runs. The constructor
 * settles each video's span up front; the host then passes tones on as they are queued or cut, and
 * calls Show once a wait is over. Show works out how many frames fall due, writes them and renders
 * the matching sound, so tones must arrive before the Show that covers them. A video closes as
 * soon as its next frame would fall past its last period, and Finish closes those still open.
 */
#include "replay/videos.hpp"

#include <algorithm>

#include "media/wav_writer.hpp"
#include "platform/host.hpp"
#include "replay/films.hpp"

namespace plonk {
namespace {

constexpr std::int64_t kSamplesPerFrame = kVideoSampleRate / kVideoFramesPerSecond;

// The samples of the whole sound before period p's (as sound.wav would place them).
std::uint64_t SamplesBefore(std::int64_t p) {
  // SoundSamples counts through its period inclusive, hence p - 1; period 0 has nothing before it.
  return p <= 0 ? 0 : SoundSamples(p - 1, kVideoSampleRate);
}

}  // namespace

void CheckVideos(const Script& script) {
  for (const ScriptEvent& event : script.events) {
    if (event.type != ScriptEvent::Type::Video) continue;
    if (const auto why = VideoUnavailable()) {
      throw ScriptError(event.line, "video \"" + event.name + "\": " + *why);
    }
    // The answer does not depend on the event, so the first video line settles it.
    return;
  }
}

Videos::Videos(const Script& script, const std::filesystem::path& outDir, std::int64_t lastPeriod) {
  for (const ScriptEvent& event : script.events) {
    if (event.period > lastPeriod) break;
    if (event.type == ScriptEvent::Type::Video) {
      Video video;
      video.name = event.name;
      video.path = outDir / (event.name + ".mp4");
      video.start = event.period;
      video.last = lastPeriod;
      video.next = event.period;
      video.firstSample = SamplesBefore(event.period);
      video.sound = std::make_unique<ToneStream>(kVideoSampleRate, video.firstSample);
      videos_.push_back(std::move(video));
    } else if (event.type == ScriptEvent::Type::Cut) {
      // As for films: the latest video of that name, unless the cut is a film's.
      for (auto video = videos_.rbegin(); video != videos_.rend(); ++video) {
        if (video->name == event.name) {
          // Only the first cut counts: a later one of the same name finds this video already cut
          // and leaves its end alone.
          if (!video->cut) video->last = event.period;
          video->cut = true;
          break;
        }
      }
    }
  }
  UpdateNextFrame();
}

Videos::~Videos() = default;

void Videos::Show(std::int64_t through, const Screen::Pixels& pixels) {
  // Set even when no frame is due, since Finish needs to know how far the sound is known.
  shownThrough_ = through;
  if (through < nextFrame_) return;
  for (Video& video : videos_) {
    if (video.done || video.next > through) continue;
    // At least 1 here, as next is within both through and last. With start 100, nothing taken and
    // through 120, frames fall at offsets 0, 9 and 19: one is added, two repeat it, and next
    // becomes 129.
    const std::int64_t count =
        FramesThrough(std::min(through, video.last) - video.start, kVideoFrames) - video.taken;
    if (!video.writer) video.writer = std::make_unique<VideoWriter>(video.path);
    video.writer->AddFrame(pixels);
    video.writer->RepeatFrame(count - 1);
    video.taken += count;
    video.next = video.start + FrameOffset(video.taken, kVideoFrames);
    if (video.next > video.last) {
      Complete(video, through);
    } else {
      AddSound(video, through, false);
    }
  }
  UpdateNextFrame();
}

void Videos::ToneQueued(const ToneRecord& tone) {
  for (Video& video : videos_) {
    // Complete has released the sound of a done video, so the check also guards the pointer.
    if (!video.done) video.sound->Add(tone);
  }
}

void Videos::ToneCut(std::int64_t at) {
  for (Video& video : videos_) {
    if (!video.done) video.sound->Cut(at);
  }
}

void Videos::Finish() {
  for (Video& video : videos_) {
    // Without a writer no frame was ever taken, so there is nothing to close.
    if (!video.done && video.writer) Complete(video, shownThrough_);
    video.done = true;
  }
  nextFrame_ = kForever;
}

// The sound up to the end of the frames taken, as far as it is known: every period through
// heardThrough (and no further than the video's last). At the end, silence makes up the rest:
// the sound lasts as long as the frames.
void Videos::AddSound(Video& video, std::int64_t heardThrough, bool end) {
  const std::uint64_t frames = static_cast<std::uint64_t>(video.taken * kSamplesPerFrame);
  const std::int64_t heard = std::min(heardThrough, video.last);
  const std::uint64_t known =
      heard < video.start ? 0 : SamplesBefore(heard + 1) - video.firstSample;
  // Sound stops at the shorter of the two; what is held back is rendered by a later call.
  const std::uint64_t target = std::min(frames, known);
  samples_.clear();
  const std::uint64_t rendered = video.sound->Rendered();
  if (target > rendered) video.sound->Render(static_cast<std::size_t>(target - rendered), samples_);
  if (end)
    samples_.resize(samples_.size() + static_cast<std::size_t>(frames - std::max(target, rendered)),
                    0.0f);
  video.writer->AddSound(samples_);
}

void Videos::Complete(Video& video, std::int64_t heardThrough) {
  AddSound(video, heardThrough, true);
  video.writer->Close();
  video.writer.reset();
  video.sound.reset();
  video.done = true;
}

void Videos::UpdateNextFrame() {
  nextFrame_ = kForever;
  for (const Video& video : videos_) {
    if (!video.done) nextFrame_ = std::min(nextFrame_, video.next);
  }
}

}  // namespace plonk
