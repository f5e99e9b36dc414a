// Any bytes as a project text with a transition catalogue, slide transition
// blocks and custom effect sections: the catalogue reads, its entries count
// and decode their variants, every slide chooses its transition, and each
// choice describes and creates its drawing filter. Nothing is read from disk.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "show/viv_source.h"
#include "show_common.h"
#include "transitions/transition_factory.h"

namespace {

using namespace viv;

// Enough slides and variants to reach every kind of block.
constexpr int32_t kMaxSlides = 16;
constexpr int64_t kMaxVariants = 16;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "effect_catalogue: %s\n", what);
  std::abort();
}

void ReadEntry(const TEffectProp& entry) {
  (void)entry.OptionNames();
  (void)entry.State();
  (void)entry.Builtin();
  int64_t variants = entry.VariantCount();
  int64_t enabled = entry.EnabledVariantCount();
  Check(variants >= 0 && enabled >= 0 && enabled <= variants, "variant counts");
  for (int64_t v = 0; v < std::min(variants, kMaxVariants); ++v) {
    (void)entry.VariantEnabled(v);
    (void)entry.VariantKey(v);
    (void)entry.VariantSection(v);
  }
  (void)entry.FirstEnabledSection();
  (void)entry.KeyedVariantSections();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRef<TVivSource> source = fuzz::ShowFromBytes(data, size);
  if (!source) return 0;
  const TVIVEffectManager& effects = source->EffectManager();
  for (size_t i = 0; i < effects.EntryCount(); ++i) ReadEntry(effects.EntryAt(i));
  for (int32_t i = 0; i < std::min(source->SlideCount(), kMaxSlides); ++i) {
    ReadEntry(effects.SlideEffect(i));
    TEffectChoice choice = source->ChooseEffect(i);
    if (!choice.Effect) continue;
    auto description = DescribeFilter(*choice.Effect, 320, 180);
    if (description) (void)CreateDrawFilter(*description);
  }
  return 0;
}
