#include "os/run_log.hpp"

#include <vector>

namespace plonk {

std::string KeepLastRuns(std::string_view log, int runs) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < log.size();) {
    if (log.substr(at, kRunMark.size()) == kRunMark) starts.push_back(at);
    const std::size_t end = log.find('\n', at);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  if (runs <= 0 || starts.empty()) return {};
  const std::size_t first = starts.size() > static_cast<std::size_t>(runs)
                                ? starts[starts.size() - static_cast<std::size_t>(runs)]
                                : starts.front();
  std::string kept(log.substr(first));
  // The next run's line starts a line of its own, however the last run ended.
  if (!kept.empty() && kept.back() != '\n') kept += '\n';
  return kept;
}

}  // namespace plonk
