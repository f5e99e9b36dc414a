// Bounds on a live text before it is shaped. Shaping grows faster than the
// text (HarfBuzz is near quadratic on a base character with thousands of
// marks), and every character becomes a glyph to lay out, keep and draw: a
// text from a show could otherwise hold its thread for minutes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace viv {

// Characters of one text object, one more counted for each line's end:
// 1,000,000 took 14 s and 943 MB; this is about a tenth of a second, more than
// a full screen of small print.
inline constexpr size_t kMaxLiveTextCharacters = 10000;
// Characters of one line: wider than any screen at a legible size.
inline constexpr size_t kMaxLiveLineCharacters = 2000;
// Consecutive non-starters (characters of a combining class other than 0):
// the limit of Unicode's stream-safe text format, more than any real text
// stacks on one base.
inline constexpr size_t kMaxNonStarters = 30;

// The line with non-starters past kMaxNonStarters in a row dropped, cut to
// maxCharacters. Ill-formed UTF-8 becomes U+FFFD, as the shaper reads it.
std::string BoundLine(std::string_view line, size_t maxCharacters = kMaxLiveLineCharacters);

// The lines bounded each, and together to kMaxLiveTextCharacters: the line
// that passes it is cut, the ones after it are dropped.
std::vector<std::string> BoundLiveText(const std::vector<std::string>& lines);

}  // namespace viv
