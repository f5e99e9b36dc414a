/*
 * Keeps one process-wide drawing-filter factory behind a lock. Each TVivFilter uses it to build
 * its transition filter lazily, and builds it again only when the drawn area changes. On every
 * call the filter is prepared with the transition's progress, clamped to 0..1.
 */
#include "engine/viv_filter.h"

#include <algorithm>
#include <mutex>

#include "base/log.h"

namespace viv {
namespace {

std::mutex gFactoryLock;
TDrawingFilterFactory& Factory() {
  static TDrawingFilterFactory factory;
  return factory;
}

}  // namespace

void InstallDrawingFilterFactory(TDrawingFilterFactory factory) {
  std::lock_guard guard(gFactoryLock);
  Factory() = std::move(factory);
}

bool HasDrawingFilterFactory() {
  std::lock_guard guard(gFactoryLock);
  return static_cast<bool>(Factory());
}

double TVivFilter::Progress() const {
  // A transition without length counts as finished, which also keeps the division below from
  // dividing by zero.
  if (TransitionTime <= 0) return 1;
  return std::clamp(CurrentTransitionTime / TransitionTime, 0.0, 1.0);
}

TTransitionFilter* TVivFilter::DrawingFilter(const TPixelRect& area) {
  if (!HasEffect()) return nullptr;
  if (!fMade || area != fArea) {
    fMade = true;
    fArea = area;
    TDrawingFilterFactory factory;
    {
      std::lock_guard guard(gFactoryLock);
      // Copied under the lock so the factory itself runs outside it; a factory installed later is
      // used only at the next rebuild for a new area.
      factory = Factory();
    }
    fDrawing.Reset();
    if (factory) {
      try {
        fDrawing = factory(*Effect, area, area.Width() * static_cast<double>(Smoothing),
                           TransitionTime);
      } catch (const std::exception& error) {
        // Without its filter the slide comes with a cut.
        LogLine(std::string("Transition filter not made: ") + error.what());
      }
    }
  }
  if (fDrawing) fDrawing->Prepare(area, Progress());
  return fDrawing.Get();
}

}  // namespace viv
