// Any bytes as a composite sound description: reading never runs away with
// huge claimed counts, a description read back from its own writing writes
// the same, and its envelopes prepare and evaluate at any position.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio/mixing/mixing_format.h"
#include "audio/music/composite_params.h"

namespace {

using namespace viv;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "composite_description: %s\n", what);
  std::abort();
}

void Evaluate(TVolumeParamsList& list, int64_t length) {
  list.Prepare(length);
  for (int64_t position : {int64_t{-4}, int64_t{0}, MixBytes(length) / 2, MixBytes(length)}) {
    list.SetPosition(position);
    for (int step = 1; step <= 64; ++step) list.StepTo(position + 4 * step);
    (void)list.Gain();
    (void)list.Ended();
  }
}

}  // namespace

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs without the tag are mostly tagged, so the reader is what gets explored.
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!IsCompositeDescription(text) && !text.empty() && text[0] != '!') {
    text.insert(0, kCompositeMagic);
  }
  TCompositeParams params;
  const bool valid = params.LoadDescription(text);
  Check(valid == params.Valid(), "validity");
  Check(params.Items.size() <= size, "more items than bytes");

  const std::string written = params.SaveDescription();
  TCompositeParams reread;
  reread.LoadDescription(written);
  Check(reread.SaveDescription() == written, "a written description reads back differently");
  Check(reread.Items.size() == params.Items.size(), "items lost in writing");

  for (TCompositeItem& item : params.Items) {
    Evaluate(item.Volumes,
             std::min<int64_t>(item.Duration, int64_t{params.Duration} - item.TimeLine));
  }
  if (params.MainVolume) Evaluate(*params.MainVolume, params.Duration);
  return 0;
}
