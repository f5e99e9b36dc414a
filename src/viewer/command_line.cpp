/*
 * Wraps the tokens in a TCommandsStorage of switches and reads the start slide, time, display,
 * start-up and screen-saver settings from it. Some tests look at the raw tokens after the player's
 * path instead of at switches.
 */
#include "viewer/command_line.h"

#include "project/value_syntax.h"

namespace viv {
namespace {

// How a screen saver is started: "/s" runs it, "/c" configures it and "/p"
// previews it, the last two with a window handle after ":" or a blank.
bool IsScreenSaverToken(std::string_view token) {
  if (token.size() < 2 || token[0] != '/') return false;
  // Setting bit 0x20 lowers an ASCII letter, so "/S" matches like "/s"; "/c:1234" matches and
  // "/cx" does not.
  char letter = static_cast<char>(token[1] | 0x20);
  if (letter != 's' && letter != 'c' && letter != 'p') return false;
  return token.size() == 2 || token[2] == ':';
}

}  // namespace

TPlayerCommandLine::TPlayerCommandLine(std::vector<std::string> tokens) : fRaw(std::move(tokens)) {
  // An empty token list gets an empty player path, so PlayerPath always has a front token.
  if (fRaw.empty()) fRaw.emplace_back();
  fSwitches.AddTokens(fRaw);
}

std::optional<std::string> TPlayerCommandLine::Value(const char* name) const {
  const std::string* item = fSwitches.Item(name, 0);
  if (!item) return std::nullopt;
  return *item;
}

std::optional<int32_t> TPlayerCommandLine::StartSlide() const {
  auto value = Value("slide");
  if (!value) return std::nullopt;
  auto n = ParseInt32(*value);
  if (!n || *n <= 0) return std::nullopt;
  return n;
}

// A "-slide" that is 0 or unreadable does not count, so "-slide 0 -time 5" still gives a time.
bool TPlayerCommandLine::TimeGiven() const { return !StartSlide() && Has("time"); }

int64_t TPlayerCommandLine::StartTime() const {
  if (!TimeGiven()) return 0;
  auto value = Value("time");
  auto t = value ? ParseInt32(*value) : std::nullopt;
  if (!t || *t <= 0) return 0;
  // "-time 1" starts at 0 ms and "-time 5000" at 4999.
  return int64_t{*t} - 1;
}

bool TPlayerCommandLine::StartupMode() const {
  for (size_t i = 1; i < fRaw.size(); ++i)
    if (fRaw[i] == "-startup") return true;
  return false;
}

bool TPlayerCommandLine::ScreenSaverRunToken() const {
  for (size_t i = 1; i < fRaw.size(); ++i)
    if (fRaw[i] == "/s" || fRaw[i] == "/S") return true;
  return false;
}

std::optional<int64_t> TPlayerCommandLine::DisplayNumber() const {
  auto value = Value("display");
  if (!value) return std::nullopt;
  return ParseInt64(*value);
}

std::optional<int64_t> TPlayerCommandLine::StartupWindowHandle() const {
  // "player -startup 4711" has three tokens and gives 4711; with fewer tokens there is no handle.
  if (!StartupMode() || fRaw.size() < 3) return std::nullopt;
  return ParseInt64(fRaw.back());
}

std::optional<std::string> TPlayerCommandLine::PositionalShow() const {
  // The player's path is unnamed item 0, so the show is item 1.
  const std::string* item = fSwitches.Item("", 1);
  if (!item || item->empty() || IsScreenSaverToken(*item)) return std::nullopt;
  return *item;
}

}  // namespace viv
