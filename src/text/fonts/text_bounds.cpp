/*
 * Bounds a live text before shaping. Bound walks one line by code point, dropping non-starters
 * beyond kMaxNonStarters in a row and stopping at a character count. BoundLiveText spends one
 * shared budget over all the lines and logs once when anything was cut.
 */
#include "text/fonts/text_bounds.h"

#include <hb.h>

#include <algorithm>

#include "base/log.h"
#include "base/text.h"

namespace viv {
namespace {

constexpr char32_t kFirstSurrogate = 0xD800, kLastSurrogate = 0xDFFF;
constexpr char32_t kReplacementCharacter = 0xFFFD;

struct TBoundedLine {
  std::string Text;
  size_t Characters = 0;
  bool Cut = false;  // something was dropped
};

TBoundedLine Bound(std::string_view line, size_t maxCharacters) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  TBoundedLine bounded;
  size_t nonStarters = 0;
  size_t pos = 0;
  // A dropped non-starter counts toward no limit: a base with 35 marks keeps the base and 30
  // marks, and any starter restarts the count.
  while (pos < line.size() && bounded.Characters < maxCharacters) {
    char32_t c = NextCodePoint(line, pos);
    // Bytes that are not UTF-8 come back as lone surrogates.
    if (c >= kFirstSurrogate && c <= kLastSurrogate) c = kReplacementCharacter;
    if (hb_unicode_combining_class(unicode, c) == HB_UNICODE_COMBINING_CLASS_NOT_REORDERED) {
      nonStarters = 0;
    } else if (++nonStarters > kMaxNonStarters) {
      bounded.Cut = true;
      continue;
    }
    AppendUtf8(bounded.Text, c);
    ++bounded.Characters;
  }
  // Bytes left unread mean the count limit cut the line.
  bounded.Cut = bounded.Cut || pos < line.size();
  return bounded;
}

}  // namespace

std::string BoundLine(std::string_view line, size_t maxCharacters) {
  return Bound(line, maxCharacters).Text;
}

std::vector<std::string> BoundLiveText(const std::vector<std::string>& lines) {
  std::vector<std::string> bounded;
  size_t left = kMaxLiveTextCharacters;
  bool cut = false;
  for (const std::string& line : lines) {
    // Once the budget is spent, this line and every later one are dropped.
    if (left == 0) {
      cut = true;
      break;
    }
    // Its end counts as one character.
    --left;
    // Example: with 10000 left, a 2500-character line costs one for its end, is cut to 2000 and
    // leaves 7999. With 1 left, a line costs its end and comes back empty.
    TBoundedLine one = Bound(line, std::min(left, kMaxLiveLineCharacters));
    left -= one.Characters;
    cut = cut || one.Cut;
    bounded.push_back(std::move(one.Text));
  }
  if (cut)
    LogLine("Live text cut to its bounds: " + std::to_string(bounded.size()) + " of " +
            std::to_string(lines.size()) + " lines kept");
  return bounded;
}

}  // namespace viv
