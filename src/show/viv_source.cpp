/*
 * Builds a show's source from its project file: reads the presentation size and playback options
 * from the Main section, forcing screen-saver settings when the player file ends in ".scr", and
 * lists every enabled effect for random choice. ChooseEffect gives each slide its transition,
 * takes its length from the timeline, and for the random kinds walks a shuffled order that is
 * shuffled again each time it wraps. ShowSource asks the show for its stored source, handing it a
 * maker that builds one from the show's accessor and project.
 */
#include "show/viv_source.h"

#include <numeric>

#include "base/log.h"
#include "base/player_path.h"
#include "base/text.h"
#include "show/random_generator.h"

namespace viv {
namespace {

// A Mosaic seed is high * 4096 + low, with each part drawn below 4096, so seeds run from 0 to
// 16777215.
constexpr int32_t kSeedRange = 4096;

bool PlayerIsScreenSaver() { return EndsWithText(LastComponent(PlayerFilePath()), ".scr"); }

// A side of the presentation: the key is created (without value) when missing,
// which keeps the default, and so does a side of no length, which would
// mirror or collapse the slide area.
int32_t ReadPresentationSide(TIniSection* section, std::string_view key, int32_t defaultValue) {
  if (!section) return defaultValue;
  int32_t side = section->FindOrCreateItem(key).ReadInteger(defaultValue);
  // A width of 0 or -800, for example, is logged and the default is returned.
  if (side > 0) return side;
  LogLine(std::string(key) + " " + std::to_string(side) + " is no size; using " +
          std::to_string(defaultValue));
  return defaultValue;
}

}  // namespace

TVivSource::TVivSource(TRef<TFileAccessor> accessor, TRef<TIniFile> project)
    : fAccessor(std::move(accessor)), fProject(std::move(project)) {
  VIV_ASSERT(fAccessor && fProject, "TVivSource needs an accessor and a project");
  fMain = fProject->FindSection("Main");
  fTimes = fProject->FindSection("Times");

  fWidth = ReadPresentationSide(fMain, "opt_scr_width", kDefaultWidth);
  fHeight = ReadPresentationSide(fMain, "opt_scr_height", kDefaultHeight);
  fEffects = MakeRef<TVIVEffectManager>(fProject, fWidth, fHeight);
  // The project is written to below through PathLookup, and Main is looked up again after those
  // writes too.
  fMain = fProject->FindSection("Main");  // the manager may have made it

  // Only a player file named ".scr" runs a screen saver, whatever the project says.
  fScreenSaver = PlayerIsScreenSaver();
  if (fScreenSaver) {
    for (auto [key, value] :
         {std::pair{"opt_ssaver", "1"}, std::pair{"opt_fcp", "0"}, std::pair{"opt_hidecursor", "1"},
          std::pair{"opt_scr_full", "1"}, std::pair{"opt_repeat", "repeat"}})
      fProject->PathLookup(std::string("Main:") + key)->SetValue(value);
  } else {
    fProject->PathLookup("Main:opt_ssaver")->SetValue("0");
  }
  fMain = fProject->FindSection("Main");

  // Without a Main section every option keeps the default given here.
  fPauseWhenInactive = fMain ? fMain->ReadBool("opt_pausewheninactive", true) : true;
  int repeat = fMain ? fMain->ReadIndex("opt_repeat", {"repeat", "close", "stop"}, 0) : 0;
  fRepeatMode = static_cast<TRepeatMode>(repeat);
  // The low byte becomes fHider's first component, so 0x123456 yields {0x56, 0x34, 0x12}.
  uint32_t hider = fMain ? static_cast<uint32_t>(fMain->ReadInteger("opt_scr_hidercolor", 0)) : 0;
  fHider = {static_cast<uint8_t>(hider & 0xFF), static_cast<uint8_t>((hider >> 8) & 0xFF),
            static_cast<uint8_t>((hider >> 16) & 0xFF)};
  fUnsharpAmount = fMain ? fMain->ReadReal("opt_scr_unsharpamount", 0) : 0;
  fShowTransitionTime = fEffects->ShowBlock().ReadReal("time", 0);

  BuildRandomList();
  fTimeline = std::make_unique<TSlideTimeline>(*fProject, *fEffects, fRepeatMode);
}

TIniSection* TVivSource::SlideSection(int32_t index) const {
  return fProject->FindSection(SlideSectionName(index));
}

void TVivSource::BuildRandomList() {
  for (size_t i = 0; i < fEffects->EntryCount(); ++i) {
    const TEffectProp& entry = fEffects->EntryAt(i);
    if (!entry.Enabled()) continue;
    TBuiltinEffect builtin = entry.Builtin();
    if (builtin != TBuiltinEffect::Custom) {
      if (auto effect = BuildEffect(entry, EffectTypeOf(builtin))) fRandomList.push_back(effect);
      continue;
    }
    for (TIniSection* section : entry.KeyedVariantSections())
      fRandomList.push_back(BuildCustomEffect(entry.RefName(), section));
  }
  // fOrder holds indices into fRandomList, starting as 0..n-1 before the first shuffle.
  fOrder.resize(fRandomList.size());
  std::iota(fOrder.begin(), fOrder.end(), size_t{0});
  Shuffle();
}

void TVivSource::Shuffle() {
  TRandomGenerator& random = ShowRandom();
  // The shared show generator is reseeded from the clock on every shuffle, so each pass of the
  // list gets a fresh order.
  random.ReseedFromClock();
  size_t n = fOrder.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    size_t other = static_cast<size_t>(random.Random(static_cast<int32_t>(n - i)));
    if (other != i) std::swap(fOrder[i], fOrder[other]);
  }
}

TRef<TVivEffect> TVivSource::NextRandomEffect() {
  size_t n = fRandomList.size();
  if (n == 0) return nullptr;
  // With three effects, calls 0, 3 and 6 give k = 0 and shuffle before choosing, so each pass of
  // the order begins with a new shuffle.
  size_t k = static_cast<size_t>(fChoiceCounter % n);
  ++fChoiceCounter;
  if (k == 0) Shuffle();
  const TVivEffect& prototype = *fRandomList[fOrder[k]];
  int64_t count = prototype.VariantCount;
  // Random takes an int32_t bound, so a larger variant count is clamped to INT32_MAX.
  int64_t variant = ShowRandom().Random(static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)));
  // Consecutive choices alternate between even and odd variant numbers.
  if ((variant % 2 == 1) != fWantOddVariant) {
    // Stepping past the last variant wraps to 0: with five variants, variant 4 becomes 0.
    ++variant;
    if (variant >= count) variant = 0;
  }
  fWantOddVariant = !fWantOddVariant;
  auto effect = prototype.Copy();
  effect->KeepVariant(variant);
  return effect;
}

TEffectChoice TVivSource::ChooseEffect(int32_t index) {
  const TEffectProp& block = fEffects->SlideEffect(index);
  TEffectChoice choice;
  // The timeline decides how long the transition into the slide lasts: an
  // effect of any other length would be cut off, or would never be seen.
  choice.Time = fTimeline->GetEffectTime(index);
  choice.Smoothing = block.ReadReal("smoothline", 0);
  const std::string& ref = block.RefName();
  // Both random kinds take the chosen effect's own smoothing over the block's smoothline value.
  if (ref == "default" || ref == "defowntime") {
    choice.Effect = NextRandomEffect();
    if (choice.Effect) choice.Smoothing = choice.Effect->Smoothing;
  } else if (ref == "quick") {
    // A quick slide gets a default-made choice: no effect, and not the timeline's time.
    return {};
  } else if (TEffectType type = EffectTypeOf(BuiltinByName(ref));
             type != TEffectType::Custom && type != TEffectType::None) {
    choice.Effect = BuildEffect(block, type);
  } else {
    choice.Effect = BuildCustomEffect(ref, block.FirstEnabledSection());
  }
  if (choice.Effect && choice.Effect->Type == TEffectType::Mosaic) {
    int32_t high = ShowRandom().Random(kSeedRange);
    choice.Effect->IntParams.at(3) = high * kSeedRange + ShowRandom().Random(kSeedRange);
  }
  // A transition of no length keeps no effect, although the Mosaic seed draws above have already
  // advanced the show generator.
  if (choice.Time == 0) choice.Effect.Reset();
  return choice;
}

TRef<TVivSource> ShowSource(TVivShowLocator& show) {
  auto source = show.SourceOrMake([&show]() -> TRef<TRefObject> {
    return MakeRef<TVivSource>(show.AccessorRef(), show.ProjectRef());
  });
  // The cast relies on the stored source being a TVivSource, as the maker above builds.
  return TRef<TVivSource>(static_cast<TVivSource*>(source.Get()));
}

}  // namespace viv
