/*
 * Keeps a one-second sliding record of starts and the end flags of started children. Check records
 * nothing, so every start needs Check before it and Started after it.
 */
#include "viewer/actions/start_limiter.h"

#include <algorithm>

namespace viv {
namespace {

constexpr auto kStartWindow = std::chrono::seconds(1);

}  // namespace

TStartLimiter::TVerdict TStartLimiter::Check(TClock::time_point now) {
  while (!fRecent.empty() && now - fRecent.front() >= kStartWindow) fRecent.pop_front();
  // With starts at 0.0, 0.2, 0.4, 0.6 and 0.8 s, a start at 0.9 s is refused; at 1.0 s the first
  // start is exactly one second old and is dropped. The rate is tested before the live count.
  if (fRecent.size() >= kMaxStartsPerSecond) return TVerdict::TooFrequent;
  if (Alive() >= kMaxChildrenAlive) return TVerdict::TooManyAlive;
  return TVerdict::Start;
}

void TStartLimiter::Started(TClock::time_point now, TChildReaper::TEnded ended) {
  fRecent.push_back(now);
  if (ended) fChildren.push_back(std::move(ended));
}

size_t TStartLimiter::Alive() {
  // A start recorded without an end flag counts toward the rate only.
  std::erase_if(fChildren, [](const TChildReaper::TEnded& ended) { return ended->load(); });
  return fChildren.size();
}

std::string SkippedStartLine(TStartLimiter::TVerdict verdict, std::string_view command) {
  std::string line = "Program not started (";
  if (verdict == TStartLimiter::TVerdict::TooFrequent)
    line += std::to_string(kMaxStartsPerSecond) + " starts in the last second";
  else
    line += std::to_string(kMaxChildrenAlive) + " started programs still run";
  return line + "): " + std::string(command);
}

}  // namespace viv
