// How exactly the real host's waits end: drives the real clock through game-like tone patterns
// (one 6-period pacing tone per step, effect tones now and then, a few pauses) and reports how
// late each wait returned after its instant, and the drift of the period count against the
// steady clock at the end.
//
//   host_timing [--seconds N]     (default 60)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "hosts/realtime/key_inbox.hpp"
#include "hosts/realtime/real_clock.hpp"
#include "platform/host.hpp"
#include "platform/keyboard.hpp"
#include "platform/platform.hpp"

namespace plonk {
namespace {

using Steady = std::chrono::steady_clock;

// A host made of the real-time wait alone, recording each wait's lateness.
class TimingHost : public Host {
 public:
  TimingHost(Wake& wake, RealClock& clock, Keyboard& keyboard, std::size_t expectedWaits)
      : clock_(clock), keyboard_(keyboard), inbox_(wake) {
    lateness_.reserve(expectedWaits);
  }

  std::int64_t Wait(std::int64_t now, std::int64_t end, bool wakeOnKeyDown) override {
    const std::int64_t at = clock_.Wait(now, end, wakeOnKeyDown, inbox_);
    inbox_.Drain(keyboard_, at);
    const auto late = Steady::now() - clock_.InstantOf(at);
    lateness_.push_back(std::chrono::duration<double, std::micro>(late).count());
    return at;
  }
  std::int32_t StartHundredths() const override { return clock_.StartHundredths(); }

  std::vector<double>& Lateness() { return lateness_; }

 private:
  RealClock& clock_;
  Keyboard& keyboard_;
  KeyInbox inbox_;
  std::vector<double> lateness_;
};

double Percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const auto i = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[std::min(i, sorted.size() - 1)];
}

int Run(double seconds) {
  const auto periods = static_cast<std::int64_t>(seconds * kPeriodsPerSecond);
  Keyboard keyboard;
  RealClock::PrepareWaitingThread();  // as the game thread does
  const Steady::time_point benchStart = Steady::now();
  Wake wake;
  RealClock clock(wake);
  TimingHost host(wake, clock, keyboard, static_cast<std::size_t>(periods / 4 + 1000));
  Platform io(host, keyboard);

  std::int64_t step = 0;
  while (io.Now() < periods) {
    // A little drawing per step, like the ball's erase and redraw.
    io.DrawEllipse(100 + static_cast<double>(step % 100), 100, 3, static_cast<int>(step % 256));
    io.PlayTone(30000, 0.2);  // the pacing tone: 6 periods
    ++step;
    if (step % 400 == 0) {
      // A falling effect: long tones, then a run of one-period tones.
      for (const int f : {800, 700, 600, 700, 600, 500, 600, 500})
        io.PlayTone(f, 3);
      for (int f = 47; f >= 37; --f)
        io.PlayTone(f, 0.1);
      for (int i = 0; i < 24; ++i)
        io.PlayTone(600 + 20 * i, 0.05);
    }
    if (step % 2000 == 0) io.Pause(1);  // a pause that nothing ends early
  }
  const Steady::time_point end = Steady::now();

  std::vector<double>& late = host.Lateness();
  std::sort(late.begin(), late.end());
  const double periodMicros = 1e6 / kPeriodsPerSecond;
  // Drift: where the period count says we are, against the steady clock since the start.
  const double elapsedPeriods =
      std::chrono::duration<double>(end - benchStart).count() * kPeriodsPerSecond;
  const double drift = elapsedPeriods - static_cast<double>(io.Now());
  std::printf("host_timing: %.0f s, %zu waits, %lld steps\n", seconds, late.size(),
              static_cast<long long>(step));
  std::printf(
      "  lateness  median %.1f us, 99th percentile %.1f us, worst %.1f us, earliest %.1f us\n",
      Percentile(late, 0.5), Percentile(late, 0.99), late.empty() ? 0.0 : late.back(),
      late.empty() ? 0.0 : late.front());
  const auto over = static_cast<std::size_t>(
      late.end() - std::upper_bound(late.begin(), late.end(), periodMicros / 10));
  std::printf("  target    99th percentile within %.1f us (0.1 period); %zu waits beyond it\n",
              periodMicros / 10, over);
  std::printf("  drift     %.3f periods (%.1f us) after %lld periods\n", drift,
              drift * periodMicros, static_cast<long long>(io.Now()));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double cpuSeconds =
      static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("  cpu       %.1f%% of one core (the waits' spin included)\n",
              100 * cpuSeconds / std::chrono::duration<double>(end - benchStart).count());
  return 0;
}

}  // namespace
}  // namespace plonk

int main(int argc, char** argv) {
  double seconds = 60;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: host_timing [--seconds N]\n");
      return 2;
    }
  }
  if (seconds <= 0) {
    std::fprintf(stderr, "host_timing: --seconds wants a positive number\n");
    return 2;
  }
  return plonk::Run(seconds);
}
