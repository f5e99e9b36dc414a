/*
 * Opens the show's files for the player from plain disk paths, from disk paths inside a project
 * folder through a file map read from an ini section, or from entries of a package. Open
 * serialises opening under fLock and calls the virtual OpenStream. Any part of a name from '|' on
 * is not part of the file name. Pictures may also come from registered provider callbacks, tried
 * in registration order. A picture's orientation comes from a hook that the mapped source installs
 * from its own table.
 */
#include "container/file_source.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "base/text.h"
#include "container/disk_path.h"
#include "container/load_callback.h"
#include "container/path_modifiers.h"
#include "project/ini_tree.h"

namespace viv {
namespace {

// Sources are numbered in creation order from 1, so no two sources in one run share a number.
std::atomic<uint64_t> gNextSourceNumber{1};

constexpr int kOrientationCodes[] = {1, 3, 6, 8};

// Strips every byte up to and including space, control characters among them, from both ends.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

std::string_view Unquote(std::string_view s) {
  // Only one pair of quotes enclosing the whole text is removed; a lone quote stays.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// A section's lines as they were written: "key=value" for key lines.
std::string LineText(const TIniItem& item) {
  if (!item.HasName()) return item.Value();
  return item.Name() + "=" + item.Value();
}

// A relative name is taken inside the folder (when there is one); names that
// climb out of it with ".." are the user's to write.
TRef<TStream> OpenDiskFile(std::string_view name, bool quietReadErrors,
                           const std::string& folder = {}) {
  // Everything from the first '|' on is dropped before the path is worked out.
  std::string_view file = name.substr(0, name.find('|'));
  std::string modified = DiskPathOf(ApplyPathModifiers(file));
  // A name that gives no disk path, or one that FindDiskPath does not find, gives null rather than
  // an error. So does an open that throws.
  if (modified.empty()) return nullptr;
  // Only relative paths take the folder.
  if (modified[0] != '/' && !folder.empty()) modified = folder + modified;
  auto path = FindDiskPath(modified);
  if (!path) return nullptr;
  try {
    if (quietReadErrors) return TFileStream::OpenQuiet(*path);
    return TFileStream::Open(*path, TFileMode::Read);
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

// --- TCallbackHandle

TCallbackHandle::TCallbackHandle(TFileSource& source, TPictureProviderProc proc, void* context)
    : fSource(&source), fProc(proc), fContext(context) {}

// The source's list keeps a plain pointer to this handle, so the handle takes itself out when it
// is cleaned up.
void TCallbackHandle::Cleanup() { fSource->RemoveProvider(*this); }

// --- TFileSource

TFileSource::TFileSource() : fSourceNumber(gNextSourceNumber.fetch_add(1)) {}

TRef<TStream> TFileSource::Open(std::string_view name) {
  std::lock_guard guard(fLock);
  return OpenStream(name);
}

TRef<TCallbackHandle> TFileSource::RegisterPictureProvider(TPictureProviderProc proc,
                                                           void* context) {
  auto handle = MakeRef<TCallbackHandle>(*this, proc, context);
  std::lock_guard guard(fProviderLock);
  fProviders.push_back(handle.Get());
  return handle;
}

void TFileSource::RemoveProvider(const TCallbackHandle& handle) {
  std::lock_guard guard(fProviderLock);
  fProviders.erase(std::remove(fProviders.begin(), fProviders.end(), &handle), fProviders.end());
}

TRef<TPictureStore> TFileSource::ProvidePicture(std::string_view name) {
  // Procs and contexts are copied under the lock and called after it is let go. The first non-null
  // picture wins, and when none gives one the result is null.
  std::vector<std::pair<TPictureProviderProc, void*>> providers;
  {
    std::lock_guard guard(fProviderLock);
    for (const TCallbackHandle* handle : fProviders)
      providers.emplace_back(handle->Proc(), handle->Context());
  }
  for (auto& [proc, context] : providers)
    if (auto picture = proc(name, context)) return picture;
  return nullptr;
}

void TFileSource::SetOrientationHook(TOrientationHook hook) {
  std::lock_guard guard(fProviderLock);
  fOrientationHook = std::move(hook);
}

TOrientationHook TFileSource::OrientationHook() const {
  std::lock_guard guard(fProviderLock);
  return fOrientationHook;
}

int TFileSource::Orientation(std::string_view name) const {
  TOrientationHook hook = OrientationHook();
  // With no hook, every name has orientation 1.
  return hook ? hook(name) : 1;
}

// --- TRealFileSource

TRef<TStream> TRealFileSource::OpenStream(std::string_view name) {
  return OpenDiskFile(name, true);
}

// --- TMappedFileSource

TMappedFileSource::TMappedFileSource(std::string projectFolder)
    : fProjectFolder(DiskPathOf(projectFolder)) {
  // The folder gets a trailing '/' so that relative names can be appended to it. An empty folder
  // stays empty, and names are then opened as written.
  if (!fProjectFolder.empty() && fProjectFolder.back() != '/') fProjectFolder += '/';
}

// Splits at the first '=' outside double quotes, then trims and unquotes both sides. For example,
// "a=b.jpg" = c.jpg gives a=b.jpg and c.jpg, because the '=' inside the quotes is passed over.
// Returns false when there is no such '=' or either side comes out empty.
bool SplitFileMapLine(std::string_view line, std::string& from, std::string& to) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == '=' && !quoted) {
      from = Unquote(Trim(line.substr(0, i)));
      to = Unquote(Trim(line.substr(i + 1)));
      return !from.empty() && !to.empty();
    }
  }
  return false;
}

void TMappedFileSource::LoadFileMap(const TIniSection& section) {
  for (const auto& child : section.Children()) {
    std::string line = LineText(*child);
    std::string_view text = line;
    // One leading ';' is passed over, so lines written as ini comments still map.
    if (text.starts_with(';')) text.remove_prefix(1);
    std::string from, to;
    // Keys are stored upper-cased so the lookup ignores case. A name mapped again adds its target
    // after the first one.
    if (SplitFileMapLine(text, from, to)) fFileMap[UpperCase(from)].push_back(std::move(to));
  }
}

void TMappedFileSource::LoadOrientations(const TIniSection& section) {
  for (const auto& child : section.Children()) {
    std::string line = LineText(*child);
    std::string_view text = line;
    // Only lines of the form ;"name"=code count. The name runs to the first "=", so ;"IMG.JPG"= 6
    // gives IMG.JPG and 6.
    if (!text.starts_with(";\"")) continue;
    size_t close = text.find("\"=", 2);
    if (close == std::string_view::npos) continue;
    std::string name(text.substr(2, close - 2));
    auto code = ParseInt32(Trim(text.substr(close + 2)));
    // A code that does not parse or is not one of kOrientationCodes drops the line. A later line
    // for the same name replaces an earlier one.
    if (!code || std::find(std::begin(kOrientationCodes), std::end(kOrientationCodes), *code) ==
                     std::end(kOrientationCodes))
      continue;
    fOrientations[UpperCase(name)] = *code;
  }
  // When no line is valid, any hook already set is left in place.
  if (fOrientations.empty()) return;
  // The hook keeps its own copy: accessors made later for the disk take it over
  // and may outlive this source.
  auto table = std::make_shared<const std::unordered_map<std::string, int>>(fOrientations);
  SetOrientationHook([table](std::string_view name) {
    auto it = table->find(UpperCase(name));
    return it == table->end() ? 1 : it->second;
  });
}

const std::string* TMappedFileSource::MappedName(std::string_view name) const {
  if (fFileMap.empty()) return nullptr;
  auto it = fFileMap.find(UpperCase(name));
  // Only the first target of a name is used.
  return it == fFileMap.end() ? nullptr : &it->second.front();
}

TRef<TStream> TMappedFileSource::OpenStream(std::string_view name) {
  // The lookup uses the name without its '|' part; an unmapped name is opened as given.
  const std::string* target = MappedName(name.substr(0, name.find('|')));
  return OpenUnmapped(target ? std::string_view(*target) : name);
}

TRef<TStream> TMappedFileSource::OpenUnmapped(std::string_view name) {
  return OpenDiskFile(name, false, fProjectFolder);
}

// --- TPackedFileSource

TRef<TStream> TPackedFileSource::OpenUnmapped(std::string_view name) {
  // What follows "|" asks for a way of reading the file ("|framesatlas"),
  // as on disk; it is no part of the entry's name.
  auto entry = fPackage->FindEntry(name.substr(0, name.find('|')));
  if (!entry) return nullptr;
  // A name with no package entry gives null.
  return fPackage->OpenEntryStream(*entry, LoadReadCallback(),
                                   TPartialStream::kPieceWithoutCallback);
}

}  // namespace viv
