// How many programs a show may start. Its run actions fire at every slide
// start and every click, so a show of short repeating slides would otherwise
// start programs as fast as slides pass and fill the system with them.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "viewer/actions/child_reaper.h"

namespace viv {

// A person starts a few programs a second at most; a comma list of up to this
// many commands still starts whole.
inline constexpr size_t kMaxStartsPerSecond = 5;
// Programs of the show still running; the next start waits for one to end.
inline constexpr size_t kMaxChildrenAlive = 32;

class TStartLimiter {
 public:
  using TClock = std::chrono::steady_clock;
  enum class TVerdict { Start, TooFrequent, TooManyAlive };

  // Whether one more program may start at that time.
  TVerdict Check(TClock::time_point now);
  // Records a start at that time and the flag that tells when the child ended.
  void Started(TClock::time_point now, TChildReaper::TEnded ended);
  // Children started here that still run.
  size_t Alive();

 private:
  std::deque<TClock::time_point> fRecent;  // starts of the last second, oldest first
  std::vector<TChildReaper::TEnded> fChildren;
};

// The log line of a start that was skipped.
std::string SkippedStartLine(TStartLimiter::TVerdict verdict, std::string_view command);

}  // namespace viv
