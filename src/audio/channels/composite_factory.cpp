/*
 * Keeps the registered converter maker in one atomic slot: a later registration replaces an
 * earlier one, and making a converter reads it without a lock.
 */
#include "audio/channels/composite_factory.h"

#include <atomic>

namespace viv {

namespace {
std::atomic<TCompositeConverterMaker> gMaker{nullptr};
}

void RegisterCompositeConverterMaker(TCompositeConverterMaker maker) { gMaker.store(maker); }

TRef<TWavConverter> MakeCompositeConverter(const std::string& description,
                                           const TSoundFileCallbacks& files) {
  // Loaded once, so that the null check and the call use the same maker.
  TCompositeConverterMaker maker = gMaker.load();
  return maker ? maker(description, files) : nullptr;
}

}  // namespace viv
