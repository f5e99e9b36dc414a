// Any bytes as a project text: the music of [main] and of every section is
// read into descriptions as the player reads it, with and without a comment
// limit and with video sounds, and the descriptions read back to what was
// written. Any bytes as a "VolumeParams" value give points in time order
// that end within the item.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/music/composite_params.h"
#include "audio/music/music_options_reader.h"
#include "base/exceptions.h"
#include "base/stream.h"
#include "base/text.h"
#include "project/ini_tree.h"

namespace {

using namespace viv;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "music_options: %s\n", what);
  std::abort();
}

const TIniObject* FindMusic(const TIniList& list) {
  for (const TIniObject* object : list.Objects()) {
    if (SameText(object->ClassName(), kMusicClass)) return object;
  }
  return nullptr;
}

void CheckReadsBack(const std::string& description) {
  if (description.empty()) return;
  TCompositeParams params;
  params.LoadDescription(description);
  TCompositeParams again;
  again.LoadDescription(params.SaveDescription());
  Check(again.SaveDescription() == params.SaveDescription(),
        "a description reads back differently");
}

void ReadMusic(TMusicOptionsReader& reader, const TIniObject* music,
               const std::vector<TExtraMusicItem>& videos) {
  reader.ReadMusic(music, videos);
  CheckReadsBack(reader.MainDescription());
  CheckReadsBack(reader.CommentDescription());
  Check(reader.MainDuration() >= 0, "a negative music length");
}

void ParseEnvelope(std::string_view text, int32_t startTime, int32_t length) {
  std::vector<TVolumeItem> points;
  try {
    points = ParseVolumeParams(text, startTime, length);
  } catch (const EConvertError&) {
    return;
  }
  Check(points.size() <= text.size() / 3 + 1, "more points than entries");
  for (size_t i = 1; i < points.size(); ++i) {
    Check(points[i - 1].Time <= points[i].Time, "points out of time order");
  }
  if (!points.empty() && length >= 0) Check(points.back().Time <= length, "a point past the item");
}

uint32_t Le32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size >= 8) {
    ParseEnvelope(std::string_view(bytes).substr(8), static_cast<int32_t>(Le32(data)),
                  static_cast<int32_t>(Le32(data + 4)));
  }

  auto file = MakeRef<TIniFile>();
  auto input = MakeRef<TMemoryStream>(bytes);
  if (!file->LoadFromStream(*input)) return 0;
  try {
    TMusicOptionsReader mainReader(file.Get());
    TMusicOptionsReader commentReader;
    // Video sounds as a slide may have them, one at an odd volume.
    const std::vector<TExtraMusicItem> videos = {{"clip.avi", 500, 100, 2000, 1.0f},
                                                 {"clip.avi?1", -5, 0, 0, 0.25f}};
    ReadMusic(mainReader, FindMusic(*file), {});
    for (size_t i = 0; i < file->SectionCount(); ++i) {
      const TIniObject* music = FindMusic(file->Section(i));
      if (!music) continue;
      ReadMusic(mainReader, music, {});
      for (int32_t limit : {0, 1, 5000}) {
        commentReader.CommentLimit = limit;
        ReadMusic(commentReader, music, i % 2 ? videos : std::vector<TExtraMusicItem>{});
      }
    }
  } catch (const TCommonException&) {
    // The player's own reports (assertions on impossible times); crashes are not.
  }
  return 0;
}
