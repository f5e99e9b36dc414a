/*
 * Turns an effect record into a drawing filter by looking its class name up in a table of
 * constructors. Each constructor reads its parameters with helpers that coerce out-of-range values
 * to 0. CreateTransitionFilter describes the effect for the area, builds the filter, lends an
 * effect slide filter its context and then initialises it.
 */
#include "transitions/transition_factory.h"

#include <functional>
#include <string_view>

#include "transitions/geometric/page_curl.h"
#include "transitions/geometric/sweeps.h"
#include "transitions/geometric/turns.h"
#include "transitions/masks/alpha_filter.h"
#include "transitions/masks/moving_slides.h"
#include "transitions/masks/random_filter.h"
#include "transitions/masks/shape_masks.h"
#include "transitions/real_slide_filter.h"

namespace viv {
namespace {

using TMaker = TRef<TDrawFilter> (*)(const TFilterDescription&);

// Any nonzero value, negative included, counts as on.
bool On(const TFilterDescription& d, std::string_view name) { return d.Param(name) != 0; }
int Whole(const TFilterDescription& d, std::string_view name, double otherwise = 0) {
  double value = d.Param(name, otherwise);
  // Parameters come from the show: anything beyond an int is nonsense.
  if (!(value > -1e9 && value < 1e9)) return 0;
  return static_cast<int>(value);
}

uint32_t Colour(const TFilterDescription& d, std::string_view name) {
  double value = d.Param(name);
  // NaN, negatives and values beyond 32 bits give 0; for example, 16711680 passes unchanged.
  return value >= 0 && value <= 0xFFFFFFFFu ? static_cast<uint32_t>(value) : 0;
}

template <class TShape>
TRef<TDrawFilter> Shape(const TFilterDescription& d) {
  // A missing centre defaults to the middle of the area (0.5, 0.5).
  return MakeRef<TShape>(d.Param("x", 0.5), d.Param("y", 0.5), On(d, "reverse"));
}

struct TEntry {
  std::string_view Name;
  TMaker Make;
};

// The lookup takes the first entry whose name matches.
const TEntry kFilters[] = {
    {"TAlphaFilter",
     [](const TFilterDescription&) -> TRef<TDrawFilter> { return MakeRef<TAlphaFilter>(); }},
    {"TCircleFilter", &Shape<TCircleFilter>},
    {"TRhombFilter", &Shape<TRhombFilter>},
    {"TSquareFilter", &Shape<TSquareFilter>},
    {"THLines", &Shape<THLines>},
    {"TVLines", &Shape<TVLines>},
    {"TDiagLines",
     [](const TFilterDescription& d) -> TRef<TDrawFilter> {
       return TDiagLines::FromGroup(Whole(d, "group"), Whole(d, "kind"));
     }},
    {"TRandomFilter",
     [](const TFilterDescription& d) -> TRef<TDrawFilter> {
       // The seed goes through Whole first, so a negative seed wraps on the unsigned cast: -1
       // becomes 4294967295.
       return MakeRef<TRandomFilter>(Whole(d, "cols", 1), static_cast<uint32_t>(Whole(d, "seed")),
                                     Whole(d, "rows", 1), Whole(d, "appearance"));
     }},
    {"TSlideFilter",
     [](const TFilterDescription& d) -> TRef<TDrawFilter> {
       return MakeRef<TSlideFilter>(Whole(d, "direction", 1));
     }},
    {"TPushFilter",
     [](const TFilterDescription& d) -> TRef<TDrawFilter> {
       return MakeRef<TPushFilter>(Whole(d, "direction", 1));
     }},
    {"TClockEffect",
     [](const TFilterDescription& d) -> TRef<TDrawFilter> {
       return MakeRef<TClockEffect>(d.Param("x", 0.5), d.Param("y", 0.5), On(d, "reverse"));
     }},
    {"TBroomEffect",
     [](const TFilterDescription& d) -> TRef<TDrawFilter> {
       return MakeRef<TBroomEffect>(Whole(d, "kind", 1), d.Param("reach"));
     }},
    {"TOverturnEffect",
     [](const TFilterDescription& d) -> TRef<TDrawFilter> {
       return MakeRef<TOverturnEffect>(Whole(d, "direction", 1), On(d, "nonlinear_speed"),
                                       On(d, "spin_center"), d.Param("3dvolume", 0.5));
     }},
    {"TTwoSlidesEffect",
     [](const TFilterDescription& d) -> TRef<TDrawFilter> {
       return MakeRef<TTwoSlidesEffect>(Whole(d, "direction", 1), d.Param("angle", 60),
                                        d.Param("distance", 1), d.Param("depth", 4));
     }},
    {"TRollEffect2",
     [](const TFilterDescription& d) -> TRef<TDrawFilter> {
       return MakeRef<TRollEffect2>(Whole(d, "kind", 1), Whole(d, "second", 14), d.Param("radius"),
                                    On(d, "pipe"), On(d, "use_color"), Colour(d, "color"),
                                    On(d, "use_volume"), d.Param("3dvolume", 0.125));
     }},
    {"TRealSlideFilter",
     [](const TFilterDescription& d) -> TRef<TDrawFilter> {
       // Without a section, no effect slide can be built, so a plain alpha filter stands in.
       if (!d.Section) return MakeRef<TAlphaFilter>();
       return MakeRef<TRealSlideFilter>(d.Section);
     }},
};

}  // namespace

TRef<TDrawFilter> CreateDrawFilter(const TFilterDescription& description) {
  for (const TEntry& entry : kFilters)
    if (entry.Name == description.ClassName) return entry.Make(description);
  // An unknown class name yields no filter.
  return nullptr;
}

TRef<TDrawFilter> CreateTransitionFilter(const TVivEffect& effect, const TPixelRect& area,
                                         double smoothing, double duration,
                                         TEffectSlideContext* context) {
  // A missing description means the effect selects nothing.
  auto description = DescribeFilter(effect, area.Width(), area.Height());
  if (!description) return nullptr;
  TRef<TDrawFilter> filter = CreateDrawFilter(*description);
  if (!filter) return nullptr;
  // The effect slide is built when the filter is initialised.
  if (auto* slide = dynamic_cast<TRealSlideFilter*>(filter.Get()))
    slide->SetContext(TRef<TEffectSlideContext>(context));
  // The edge width is the area width × smoothing; for example, 1000 px × 0.1 gives 100 px.
  filter->Initialise(area, area.Width() * smoothing, duration);
  return filter;
}

}  // namespace viv
