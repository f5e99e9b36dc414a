#include "audio/music/composite_params.h"

#include <algorithm>
#include <limits>

#include "project/ini_tree.h"

namespace viv {

namespace {

constexpr std::string_view kMainSection = "Main";
constexpr std::string_view kMainVolumeSection = "MainVolume";
constexpr std::string_view kLineEnd = "\r\n";

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

std::string PointSection(std::string_view owner, size_t envelope, size_t point) {
  std::string name = "Vol_";
  name += owner;
  name += '_';
  name += std::to_string(envelope);
  name += '_';
  name += std::to_string(point);
  return name;
}

void AppendKey(std::string& out, std::string_view key, std::string_view value) {
  out += key;
  out += '=';
  out += value;
  out += kLineEnd;
}

void AppendSection(std::string& out, std::string_view name) {
  out += '[';
  out += name;
  out += ']';
  out += kLineEnd;
}

void WriteEnvelopes(std::string& out, std::string_view owner, const TVolumeParamsList& list) {
  size_t index = 0;
  for (const TVolumeParams& envelope : list.Envelopes()) {
    if (envelope.Automatic()) continue;
    for (size_t q = 0; q < envelope.Points().size(); ++q) {
      AppendSection(out, PointSection(owner, index, q));
      AppendKey(out, "0", std::to_string(envelope.Points()[q].Time));
      AppendKey(out, "1", std::to_string(envelope.Points()[q].Volume));
    }
    ++index;
  }
}

size_t WrittenCount(const TVolumeParamsList& list) {
  return static_cast<size_t>(std::count_if(list.Envelopes().begin(), list.Envelopes().end(),
                                           [](const TVolumeParams& e) { return !e.Automatic(); }));
}

// Reads FadeCount envelopes of owner. Reading stops at the first envelope
// without points: descriptions never hold empty envelopes, and a huge count
// over no points must not cost a lookup per claimed envelope.
void ReadEnvelopes(const TIniFile& ini, const TIniSection& section, std::string_view owner,
                   TVolumeParamsList& list) {
  const int32_t count = section.ReadInteger("FadeCount", 0);
  if (count < 0 || count > TCompositeParams::kMaxFadeCount) return;
  for (int32_t e = 0; e < count; ++e) {
    std::vector<TVolumeItem> points;
    for (size_t q = 0;; ++q) {
      const TIniSection* point = ini.FindSection(PointSection(owner, static_cast<size_t>(e), q));
      if (point == nullptr) break;
      const int32_t volume = point->ReadInteger("1", -1);
      if (volume < 0) break;
      points.push_back({point->ReadInteger("0", 0), volume});
    }
    if (points.empty()) return;
    list.Envelopes().emplace_back(std::move(points));
  }
}

// One description without its tag.
bool ReadPart(std::string_view text, TCompositeParams& part) {
  TIniFile ini;
  if (!ini.LoadFromText(text)) return false;
  part.Duration = ini.ReadInteger(kMainSection, "Duration", 0);
  for (size_t k = 0;; ++k) {
    const std::string name = std::to_string(k);
    const TIniSection* section = ini.FindSection(name);
    if (section == nullptr) break;
    std::string fileName = section->ReadText("FileName");
    if (fileName.empty()) break;
    TCompositeItem& item =
        part.AddItem(std::move(fileName), section->ReadInteger("TimeLine", 0),
                     section->ReadInteger("BeginTime", 0), section->ReadInteger("Duration", 0));
    ReadEnvelopes(ini, *section, name, item.Volumes);
  }
  if (const TIniSection* main = ini.FindSection(kMainVolumeSection)) {
    part.MainVolume.emplace(false);
    ReadEnvelopes(ini, *main, kMainVolumeSection, *part.MainVolume);
  }
  return true;
}

// The tagged parts of a concatenated text; a tag counts only at the start of
// the text or of a line, so a tag inside a value never splits.
std::vector<std::string_view> SplitParts(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = kCompositeMagic.size();
  size_t search = start;
  while (true) {
    size_t next = text.find(kCompositeMagic, search);
    while (next != std::string_view::npos && text[next - 1] != '\n' && text[next - 1] != '\r') {
      next = text.find(kCompositeMagic, next + 1);
    }
    if (next == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, next - start));
    start = next + kCompositeMagic.size();
    search = start;
  }
}

}  // namespace

bool IsCompositeDescription(std::string_view text) { return text.starts_with(kCompositeMagic); }

TCompositeItem& TCompositeParams::AddItem(std::string fileName, int32_t timeLine, int32_t beginTime,
                                          int32_t duration) {
  TCompositeItem& item = Items.emplace_back();
  item.FileName = std::move(fileName);
  item.TimeLine = timeLine;
  item.BeginTime = beginTime;
  item.Duration = duration;
  return item;
}

std::string TCompositeParams::SaveDescription() const {
  std::string out(kCompositeMagic);
  AppendSection(out, kMainSection);
  AppendKey(out, "Duration", std::to_string(Duration));
  for (size_t k = 0; k < Items.size(); ++k) {
    const TCompositeItem& item = Items[k];
    // A value cannot hold a line break; such a name cannot be written.
    if (item.FileName.find_first_of("\r\n") != std::string::npos) return {};
    const std::string name = std::to_string(k);
    AppendSection(out, name);
    AppendKey(out, "FileName", item.FileName);
    AppendKey(out, "TimeLine", std::to_string(item.TimeLine));
    AppendKey(out, "BeginTime", std::to_string(item.BeginTime));
    AppendKey(out, "Duration", std::to_string(item.Duration));
    AppendKey(out, "FadeCount", std::to_string(WrittenCount(item.Volumes)));
    WriteEnvelopes(out, name, item.Volumes);
  }
  if (MainVolume && WrittenCount(*MainVolume) > 0) {
    AppendSection(out, kMainVolumeSection);
    AppendKey(out, "FadeCount", std::to_string(WrittenCount(*MainVolume)));
    WriteEnvelopes(out, kMainVolumeSection, *MainVolume);
  }
  return out;
}

bool TCompositeParams::LoadDescription(std::string_view text) {
  Duration = 0;
  Items.clear();
  MainVolume.reset();
  if (!IsCompositeDescription(text)) return false;
  int64_t total = 0;
  for (std::string_view partText : SplitParts(text)) {
    TCompositeParams part;
    if (!ReadPart(partText, part)) return false;
    const int32_t shift = Saturate(total);
    for (TCompositeItem& item : part.Items) {
      item.TimeLine = Saturate(int64_t{item.TimeLine} + shift);
      Items.push_back(std::move(item));
    }
    if (part.MainVolume) MainVolume = std::move(part.MainVolume);
    total += part.Duration;
  }
  Duration = Saturate(total);
  return Valid();
}

}  // namespace viv
