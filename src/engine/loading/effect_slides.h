// The engine's builder of transition slides: a custom transition is a small
// slide of its own, built from its section with the show's files when its
// filter first draws.
#pragma once

#include "model/slide_host.h"
#include "show/viv_source.h"
#include "transitions/real_slide_filter.h"

namespace viv {

// What a show lends the effect slides of its transitions.
class TShowEffectContext : public TEffectSlideContext {
 public:
  TShowEffectContext(TRef<TVivSource> source, TRef<TVivSlideHost> host)
      : fSource(std::move(source)), fHost(std::move(host)) {}
  const TVivSource& Source() const { return *fSource; }
  const TVivSlideHost& Host() const { return *fHost; }

 private:
  TRef<TVivSource> fSource;
  TRef<TVivSlideHost> fHost;
};

// The effect slide a request asks for; none without a show context or a
// section. Raises what building the slide raises.
TRef<TEffectSlide> MakeEffectSlide(const TEffectSlideRequest& request);

// Installs what the engine provides to lower layers (the effect slide
// builder). Every caller installs the same thing, so calling it again, from
// any thread, changes nothing.
void InstallEngineServices();

}  // namespace viv
