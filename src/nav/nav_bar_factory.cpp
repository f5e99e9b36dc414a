// The one place that knows every bar style.
#include "base/log.h"
#include "nav/grid_nav_bar.h"
#include "nav/nav_bar.h"

namespace viv {

TRef<TNavBar> MakeNavBar(const TIniFile& description) {
  if (description.ReadBool("Common", "VideoStyle", false)) {
    LogLine("Navigation bar: the video style is not built in; no bar");
    return nullptr;
  }
  return MakeRef<TGridNavBar>();
}

}  // namespace viv
