#include "transitions/transition_factory.h"

#include <functional>
#include <string_view>

#include "transitions/masks/alpha_filter.h"
#include "transitions/masks/shape_masks.h"

namespace viv {
namespace {

using TMaker = TRef<TDrawFilter> (*)(const TFilterDescription&);

bool On(const TFilterDescription& d, std::string_view name) { return d.Param(name) != 0; }
int Whole(const TFilterDescription& d, std::string_view name, double otherwise = 0) {
  double value = d.Param(name, otherwise);
  // Parameters come from the show: anything beyond an int is nonsense.
  if (!(value > -1e9 && value < 1e9)) return 0;
  return static_cast<int>(value);
}

template <class TShape>
TRef<TDrawFilter> Shape(const TFilterDescription& d) {
  return MakeRef<TShape>(d.Param("x", 0.5), d.Param("y", 0.5), On(d, "reverse"));
}

struct TEntry {
  std::string_view Name;
  TMaker Make;
};

const TEntry kFilters[] = {
    {"TAlphaFilter", [](const TFilterDescription&) -> TRef<TDrawFilter> {
       return MakeRef<TAlphaFilter>();
     }},
    {"TCircleFilter", &Shape<TCircleFilter>},
    {"TRhombFilter", &Shape<TRhombFilter>},
    {"TSquareFilter", &Shape<TSquareFilter>},
    {"THLines", &Shape<THLines>},
    {"TVLines", &Shape<TVLines>},
    {"TDiagLines", [](const TFilterDescription& d) -> TRef<TDrawFilter> {
       return TDiagLines::FromGroup(Whole(d, "group"), Whole(d, "kind"));
     }},
};

}  // namespace

TRef<TDrawFilter> CreateDrawFilter(const TFilterDescription& description) {
  for (const TEntry& entry : kFilters)
    if (entry.Name == description.ClassName) return entry.Make(description);
  return nullptr;
}

TRef<TDrawFilter> CreateTransitionFilter(const TVivEffect& effect, const TPixelRect& area,
                                         double smoothing, double duration) {
  auto description = DescribeFilter(effect, area.Width(), area.Height());
  if (!description) return nullptr;
  TRef<TDrawFilter> filter = CreateDrawFilter(*description);
  if (!filter) return nullptr;
  filter->Initialise(area, area.Width() * smoothing, duration);
  return filter;
}

}  // namespace viv
