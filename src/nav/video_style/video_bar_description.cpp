/*
 * Reads a video-style bar description from its Common, Pixel positions, Trackbar, Buttons and
 * Digits sections into one struct. Every size and space passes through Pixels, so each value lies
 * in 0 to kMaxVideoBarPixels before any layout uses it. Texture names are read as text and kept as
 * they are.
 */
#include "nav/video_style/video_bar_description.h"

#include <algorithm>
#include <string_view>

#include "project/ini_tree.h"
#include "project/value_syntax.h"

namespace viv {
namespace {

constexpr std::string_view kCommon = "Common";
constexpr std::string_view kPositions = "Pixel positions";
constexpr std::string_view kTrackbar = "Trackbar";
constexpr std::string_view kButtons = "Buttons";
constexpr std::string_view kDigits = "Digits";
// Used when Common has no DefaultScale; it equals the struct's own default.
constexpr double kDefaultScale = 10;

// A negative value reads as 0, and 5000 reads as 2048.
int32_t Pixels(int32_t value) { return std::clamp(value, 0, kMaxVideoBarPixels); }

int32_t ReadPixels(const TIniFile& ini, std::string_view section, std::string_view key) {
  return Pixels(ini.ReadInteger(section, key, 0));
}

// Every byte up to the space character counts as blank, which includes tabs and line ends.
std::string_view Trimmed(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// "width,height"; anything else is no size at all.
TVideoBarSize ReadSize(const TIniFile& ini, std::string_view key) {
  std::string value = ini.ReadText(kPositions, key);
  std::vector<std::string_view> fields = SplitFields(value, ',');
  // One or three fields, such as "32" or "32,16,8", give 0 by 0.
  if (fields.size() != 2) return {};
  std::optional<int32_t> width = ParseInt32(Trimmed(fields[0]));
  std::optional<int32_t> height = ParseInt32(Trimmed(fields[1]));
  // If either field is not a number, as in "32,x", both are discarded and the size is 0 by 0.
  if (!width || !height) return {};
  return {Pixels(*width), Pixels(*height)};
}

}  // namespace

TVideoBarDescription ReadVideoBarDescription(const TIniFile& ini) {
  TVideoBarDescription d;
  // Read as a real number, so a fractional scale such as 7.5 is kept.
  d.DefaultScale = ini.ReadReal(kCommon, "DefaultScale", kDefaultScale);
  d.BgLeft = ReadPixels(ini, kCommon, "BgLeft");
  d.BgRight = ReadPixels(ini, kCommon, "BgRight");
  d.TrackLineLeft = ReadPixels(ini, kCommon, "TrackLineLeft");
  d.TrackLineRight = ReadPixels(ini, kCommon, "TrackLineRight");
  d.BackTexture = ini.ReadText(kCommon, "flnm_back");

  d.BarSize = ReadSize(ini, "BarSize");
  d.BtnSize = ReadSize(ini, "BtnSize");
  d.DigitSize = ReadSize(ini, "DigitSize");
  d.TrackHeight = ReadPixels(ini, kPositions, "TrackHeight");
  d.VolumeControlLength = ReadPixels(ini, kPositions, "VolumeControlLength");
  d.LeftSpace = ReadPixels(ini, kPositions, "LeftSpace");
  d.ButtonsTrackSpace = ReadPixels(ini, kPositions, "ButtonsTrackSpace");
  d.TrackDigitsSpace = ReadPixels(ini, kPositions, "TrackDigitsSpace");
  d.DigitsSoundBtnSpace = ReadPixels(ini, kPositions, "DigitsSoundBtnSpace");
  d.SoundBtnTrackSpace = ReadPixels(ini, kPositions, "SoundBtnTrackSpace");
  d.RightSpace = ReadPixels(ini, kPositions, "RightSpace");

  d.LineTexture = ini.ReadText(kTrackbar, "flnm_Line");
  d.SliderTexture = ini.ReadText(kTrackbar, "flnm_Polzun");
  d.NormalStrip = ini.ReadText(kButtons, "flnm_Normal");
  d.HoverStrip = ini.ReadText(kButtons, "flnm_Hover");
  d.ClickStrip = ini.ReadText(kButtons, "flnm_Click");
  d.DigitsTexture = ini.ReadText(kDigits, "flnm_Digits");
  return d;
}

}  // namespace viv
