// The one place that knows every bar style.
#include "nav/grid_nav_bar.h"
#include "nav/nav_bar.h"
#include "nav/video_style/video_style_bar.h"

namespace viv {

TRef<TNavBar> MakeNavBar(const TIniFile& description) {
  if (description.ReadBool("Common", "VideoStyle", false)) return MakeRef<TVideoStyleBar>();
  return MakeRef<TGridNavBar>();
}

}  // namespace viv
