/*
 * Gives a show's slides one host: a picture is opened by name, as a file through the accessor or,
 * when the name starts with a generated prefix, through the producer registered for that prefix in
 * a table shared by the whole process and guarded by one lock. A kind of picture whose producer
 * has not been registered yet opens as an empty picture. The host also holds the presentation
 * size, the camera, the package's ExeGUID text and per-host services that are made on first
 * request under their own lock.
 */
#include "model/slide_host.h"

#include <mutex>
#include <vector>

#include "base/exceptions.h"

namespace viv {
namespace {

// Prefix always views one of the kGeneratedPrefixes literals, so it stays valid after the caller's
// string is gone.
struct TProducerEntry {
  std::string_view Prefix;
  TPictureProducer Producer;
};

std::mutex gProducerLock;
// A function-local static, so the table exists whenever a module registers at start-up, whatever
// the order of static initialisation.
std::vector<TProducerEntry>& Producers() {
  static std::vector<TProducerEntry> producers;
  return producers;
}

TPictureProducer FindProducer(std::string_view prefix) {
  std::lock_guard guard(gProducerLock);
  for (const auto& entry : Producers())
    if (entry.Prefix == prefix) return entry.Producer;
  return nullptr;
}

}  // namespace

void RegisterPictureProducer(std::string_view prefix, TPictureProducer producer) {
  std::string_view known = GeneratedPrefix(prefix);
  // The prefix must be exactly one of the known ones: "Text: " passes, while "Text: x" yields
  // "Text: ", which differs and fails.
  VIV_ASSERT(known == prefix, "Unknown generated picture prefix");
  std::lock_guard guard(gProducerLock);
  // Registering a prefix again replaces its producer, so the table holds at most one entry per
  // prefix.
  for (auto& entry : Producers()) {
    if (entry.Prefix == known) {
      entry.Producer = producer;
      return;
    }
  }
  Producers().push_back({known, producer});
}

std::string_view GeneratedPrefix(std::string_view name) {
  // The first match in table order wins, compared byte for byte.
  for (std::string_view prefix : kGeneratedPrefixes)
    if (name.starts_with(prefix)) return prefix;
  return {};
}

TVivSlideHost::TVivSlideHost(TRef<TFileAccessor> accessor, int32_t width, int32_t height,
                             std::string pathToButtons)
    : fAccessor(std::move(accessor)),
      fWidth(width),
      fHeight(height),
      fPathToButtons(std::move(pathToButtons)) {
  VIV_ASSERT(fAccessor, "TVivSlideHost needs an accessor");
  // The default camera looks at the centre from a depth equal to the height: 1920×1080 gives (960,
  // 540, -1080).
  fCamera = {width / 2.0f, height / 2.0f, -static_cast<float>(height)};
  // Only packages carry the entry; a disk show must not read a stray file.
  bool packaged = dynamic_cast<TPackedFileSource*>(&fAccessor->Source()) != nullptr;
  if (auto stream = packaged ? fAccessor->OpenStream("ExeGUID") : nullptr) {
    try {
      // At most 4096 bytes are read; a failed read leaves ExeGuid empty instead of throwing out of
      // the constructor.
      fExeGuid = stream->ReadRest(4096);
    } catch (const TCommonException&) {
      fExeGuid.clear();
    }
  }
}

void TVivSlideHost::SetCamera(const TVec3& camera) {
  VIV_ASSERT(camera.Z != 0, "  Camera.Z = 0  ");
  fCamera = camera;
}

std::string TVivSlideHost::ButtonPath(std::string_view relative) const {
  std::string path = fPathToButtons;
  // A separator is added only to a non-empty folder that lacks one, so an empty folder leaves the
  // relative path unchanged.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += relative;
  return path;
}

TRef<TRefObject> TVivSlideHost::HostService(std::string_view key,
                                            const std::function<TRef<TRefObject>()>& make) {
  std::lock_guard guard(fServiceLock);
  for (const auto& [name, service] : fServices)
    if (name == key) return service;
  TRef<TRefObject> service = make();
  // A null service is not stored, so the next request with that key calls make again.
  if (service) fServices.emplace_back(std::string(key), service);
  return service;
}

THostPicture TVivSlideHost::OpenPicture(std::string_view name) {
  THostPicture picture;
  std::string_view prefix = GeneratedPrefix(name);
  if (prefix.empty()) {
    // A name without a generated prefix is a file; an empty name opens nothing.
    if (!name.empty()) picture.Shared = fAccessor->OpenPicture(name);
    return picture;
  }
  if (TPictureProducer producer = FindProducer(prefix)) picture.Generated = producer(*this, name);
  return picture;
}

}  // namespace viv
