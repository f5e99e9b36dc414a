/*
 * Holds the in-memory tree of an ini-style project file. TIniItem is a name/value line, TIniList
 * adds children that may be objects or sections, and TIniFile is the root list plus its headed
 * sections. A list owns its children by reference, and each child knows its parent and its index.
 * Two derived indexes must follow every insert and remove: fNameIndex maps each name to the latest
 * child and is rebuilt lazily under a lock, and fObjects holds the object children in order. Colon
 * paths walk through objects. Loading decodes bytes to UTF-8 and parses them; saving goes through
 * TIniWriter.
 */
#include "project/ini_tree.h"

#include <algorithm>

#include "base/text.h"
#include "project/ini_parser.h"
#include "project/ini_writer.h"

namespace viv {

// --- TIniItem

const std::string& TIniItem::Empty() {
  // Static, so the returned reference stays valid for the whole program.
  static const std::string empty;
  return empty;
}

bool TIniItem::IsNamed(std::string_view name) const {
  // An unnamed item, or an empty name, never matches.
  return fName && !name.empty() && SameText(*fName, name);
}

bool TIniItem::IsAncestor(const TIniList& list) const {
  // Checks strict ancestors only, walking the parent chain upward.
  for (const TIniList* p = fParent; p; p = p->Parent())
    if (p == &list) return true;
  return false;
}

TRef<TIniItem> TIniItem::Copy() const {
  // Only the name, value and line count are copied; the copy has no parent or index.
  auto copy = MakeRef<TIniItem>(fName, fValue);
  copy->fLineCount = fLineCount;
  return copy;
}

int32_t TIniItem::ReadInteger(int32_t defaultValue) const {
  // A missing or unparsable value gives the default.
  return ParseInt32(Value()).value_or(defaultValue);
}
int64_t TIniItem::ReadInt64(int64_t defaultValue) const {
  return ParseInt64(Value()).value_or(defaultValue);
}
double TIniItem::ReadReal(double defaultValue) const {
  return ParseReal(Value()).value_or(defaultValue);
}
bool TIniItem::ReadBool(bool defaultValue) const {
  return ParseBool(Value()).value_or(defaultValue);
}
uint32_t TIniItem::ReadColour(uint32_t defaultColour) const {
  return ParseColour(Value(), defaultColour);
}

// --- TIniList

size_t TIniList::TFoldHash::operator()(std::string_view s) const { return HashFolded(s); }
// Paired with HashFolded, so equal keys also hash alike.
bool TIniList::TFoldEqual::operator()(std::string_view a, std::string_view b) const {
  return SameText(a, b);
}

void TIniList::Cleanup() {
  Clear();
  TIniItem::Cleanup();
}

void TIniList::Clear() {
  // The index is marked stale so FindItem rebuilds it.
  fNameIndex.clear();
  fNameIndexValid = false;
  fObjects.clear();
  // Deep trees are taken apart level by level: a list about to lose its last
  // reference hands its children to this loop instead of releasing them itself.
  std::vector<TRef<TIniItem>> pending = std::move(fChildren);
  // A moved-from vector is cleared to a known empty state.
  fChildren.clear();
  while (!pending.empty()) {
    TRef<TIniItem> item = std::move(pending.back());
    pending.pop_back();
    // Each child is detached even if it is still referenced elsewhere.
    item->fParent = nullptr;
    TIniList* list = item->AsList();
    // Only lists that this loop alone holds are emptied; shared ones keep their children.
    if (list && item->RefCount() == 1) {
      list->fNameIndex.clear();
      list->fNameIndexValid = false;
      list->fObjects.clear();
      for (auto& child : list->fChildren) pending.push_back(std::move(child));
      list->fChildren.clear();
    }
  }
}

size_t TIniList::InsertPoint() const {
  // New items go just after the last named child, ahead of trailing unnamed ones. Example: [a, b,
  // unnamed] gives 2; with no named child the result is 0.
  for (size_t i = fChildren.size(); i > 0; --i)
    if (fChildren[i - 1]->HasName()) return i;
  return 0;
}

void TIniList::Renumber(size_t from) {
  // fIndex must equal the position in fChildren, because Remove, Attach and FindItem rely on it.
  for (size_t i = from; i < fChildren.size(); ++i) fChildren[i]->fIndex = i;
}

void TIniList::IndexChild(TIniItem& item) const {
  // Unnamed and empty-named children are never indexed, so they cannot be found by name.
  if (!item.HasName() || item.Name().empty()) return;
  auto [it, inserted] = fNameIndex.try_emplace(item.Name(), &item);
  // For duplicates the later child wins, in whatever order they are indexed. Example: "x" at 1 and
  // at 4 maps to 4.
  if (!inserted && it->second->fIndex < item.fIndex) it->second = &item;
}

void TIniList::RebuildObjects() {
  fObjects.clear();
  for (auto& child : fChildren) {
    if (TIniObject* object = child->AsObject()) {
      // fObjectIndex must equal the position in fObjects, for NextObject.
      object->fObjectIndex = fObjects.size();
      fObjects.push_back(object);
    }
  }
}

void TIniList::Attach(size_t index, TIniItem& item) {
  // An item has at most one parent.
  VIV_ASSERT(item.fParent == nullptr, "TIniItem is already attached");
  item.fParent = this;
  item.fIndex = index;
  // A stale index is not updated here; it is rebuilt whole on the next lookup.
  if (fNameIndexValid) IndexChild(item);
  if (TIniObject* object = item.AsObject()) {
    // Appending after the last object keeps fObjects in child order. An object inserted earlier
    // forces a rebuild.
    if (fObjects.empty() || fObjects.back()->fIndex < index) {
      object->fObjectIndex = fObjects.size();
      fObjects.push_back(object);
    } else {
      RebuildObjects();
    }
  }
}

void TIniList::Append(TRef<TIniItem> item) {
  size_t index = fChildren.size();
  // The reference is taken before the move empties item.
  TIniItem& ref = *item;
  fChildren.push_back(std::move(item));
  Attach(index, ref);
}

void TIniList::Insert(size_t index, TRef<TIniItem> item) {
  // An index past the end appends.
  index = std::min(index, fChildren.size());
  TIniItem& ref = *item;
  fChildren.insert(fChildren.begin() + static_cast<ptrdiff_t>(index), std::move(item));
  // Renumbering comes before Attach, whose comparison of object indexes needs current values.
  Renumber(index + 1);
  Attach(index, ref);
}

void TIniList::Remove(TIniItem& item) {
  if (item.fParent != this) return;
  // Holds the item alive past the erase, while it is still detached and its objects rebuilt.
  TRef<TIniItem> keep(&item);
  size_t index = item.fIndex;
  fChildren.erase(fChildren.begin() + static_cast<ptrdiff_t>(index));
  item.fParent = nullptr;
  Renumber(index);
  // The removed item may have won for its name, so the whole index is dropped.
  fNameIndex.clear();
  fNameIndexValid = false;
  if (item.AsObject()) RebuildObjects();
}

void TIniList::Assign(const TIniList& other) {
  if (&other == this) return;
  // Copied level by level into a holder first: blocks nest to any depth, and
  // other may lie inside this list.
  auto holder = MakeRef<TIniList>(std::nullopt, std::nullopt);
  std::vector<std::pair<const TIniList*, TIniList*>> pending{{&other, holder.Get()}};
  while (!pending.empty()) {
    auto [source, target] = pending.back();
    pending.pop_back();
    for (auto& child : source->fChildren) {
      if (const TIniList* list = child->AsList()) {
        // EmptyCopy keeps the list's kind, object or section.
        TRef<TIniList> empty = list->EmptyCopy();
        pending.emplace_back(list, empty.Get());
        target->Append(std::move(empty));
      } else {
        target->Append(child->Copy());
      }
    }
  }
  // The copies are detached from the holder, because Append asserts an unattached item.
  std::vector<TRef<TIniItem>> copies = std::move(holder->fChildren);
  holder->fChildren.clear();
  holder->fObjects.clear();
  holder->fNameIndex.clear();
  holder->fNameIndexValid = false;
  for (auto& copy : copies) copy->fParent = nullptr;
  // Cleared only after copying, since other may lie inside this list.
  Clear();
  for (auto& copy : copies) Append(std::move(copy));
}

bool TIniList::AssignText(std::string_view utf8Text) {
  Clear();
  // On a parse failure the list is left empty, not half filled.
  if (AppendParsedLines(*this, utf8Text)) return true;
  Clear();
  return false;
}

TRef<TIniItem> TIniList::Copy() const {
  TRef<TIniList> copy = EmptyCopy();
  copy->Assign(*this);
  return copy;
}

TRef<TIniList> TIniList::EmptyCopy() const {
  return MakeRef<TIniList>(HasName() ? std::optional(Name()) : std::nullopt,
                           HasValue() ? std::optional(Value()) : std::nullopt);
}

TIniItem* TIniList::FindItem(std::string_view name, TIniClass kind) const {
  if (name.empty()) return nullptr;
  // Double-checked build. The acquire load sees a fully built index; the relaxed recheck is
  // ordered by the lock; the release store publishes the build.
  if (!fNameIndexValid.load(std::memory_order_acquire)) {
    std::lock_guard lock(fNameIndexLock);
    if (!fNameIndexValid.load(std::memory_order_relaxed)) {
      fNameIndex.clear();
      fNameIndex.reserve(std::max<size_t>(16, fChildren.size()));
      for (auto& child : fChildren) IndexChild(*child);
      fNameIndexValid.store(true, std::memory_order_release);
    }
  }
  auto matches = [kind](TIniItem& item) {
    switch (kind) {
      case TIniClass::Any: return true;
      case TIniClass::Section: return item.AsSection() != nullptr;
      case TIniClass::Object: return item.AsObject() != nullptr;
      // Plain means any child that is not a list.
      case TIniClass::Plain: return item.AsList() == nullptr;
    }
    return false;
  };
  auto it = fNameIndex.find(name);
  if (it == fNameIndex.end()) return nullptr;
  // The index holds the latest child of any class.
  if (matches(*it->second)) return it->second;
  // The winner has another class: look for the latest child that has both.
  for (size_t i = it->second->fIndex; i > 0; --i) {
    TIniItem& child = *fChildren[i - 1];
    if (matches(child) && child.IsNamed(name)) return &child;
  }
  return nullptr;
}

TIniItem& TIniList::FindOrCreateItem(std::string_view name) {
  if (TIniItem* item = FindItem(name)) return *item;
  auto item = MakeRef<TIniItem>(std::string(name), std::nullopt);
  TIniItem& ref = *item;
  // The new item has the name and no value.
  Insert(InsertPoint(), std::move(item));
  return ref;
}

TIniObject* TIniList::FindObject(std::string_view name) const {
  return static_cast<TIniObject*>(FindItem(name, TIniClass::Object));
}

TIniObject* TIniList::FindObject(std::string_view name, std::string_view className) const {
  // Searches from the end, so the latest match wins, as in FindItem.
  for (auto it = fObjects.rbegin(); it != fObjects.rend(); ++it)
    if ((*it)->IsNamed(name) && SameText((*it)->ClassName(), className)) return *it;
  return nullptr;
}

TIniObject& TIniList::FindOrCreateObject(std::string_view name, std::string_view className) {
  // An empty class name matches an object of any class.
  TIniObject* found = className.empty() ? FindObject(name) : FindObject(name, className);
  if (found) return *found;
  auto object = MakeRef<TIniObject>(std::string(name), std::string(className));
  TIniObject& ref = *object;
  // New objects go right after the last existing object; the first goes at InsertPoint.
  size_t at = fObjects.empty() ? InsertPoint() : fObjects.back()->fIndex + 1;
  Insert(at, std::move(object));
  return ref;
}

TIniObject* TIniList::FirstObject() const { return fObjects.empty() ? nullptr : fObjects.front(); }

TIniObject* TIniList::NextObject(const TIniObject& object) const {
  size_t next = object.fObjectIndex + 1;
  // An object from another list gives null, since its fObjectIndex belongs to that list.
  if (object.Parent() != this || next >= fObjects.size()) return nullptr;
  return fObjects[next];
}

TIniItem* TIniList::WalkPath(TIniList* list, std::string_view path, bool create) {
  for (;;) {
    // Example: "a:b:key" enters object a, then object b, then finds item key. An empty component
    // means the first object, and an empty last part returns the list itself.
    size_t colon = path.find(':');
    if (colon == std::string_view::npos) {
      if (path.empty()) return list;
      if (TIniItem* item = list->FindItem(path)) return item;
      return create ? &list->FindOrCreateItem(path) : nullptr;
    }
    std::string_view component = path.substr(0, colon);
    path.remove_prefix(colon + 1);
    TIniObject* object = component.empty() ? list->FirstObject() : list->FindObject(component);
    if (!object) {
      if (!create) return nullptr;
      object = &list->FindOrCreateObject(component);
    }
    list = object;
  }
}

TIniItem* TIniList::PathLookup(std::string_view path, bool create) {
  return WalkPath(this, path, create);
}

std::string TIniList::ReadText(std::string_view key, std::string_view defaultValue) const {
  TIniItem* item = FindItem(key);
  return item ? item->ReadText() : std::string(defaultValue);
}
int32_t TIniList::ReadInteger(std::string_view key, int32_t defaultValue) const {
  TIniItem* item = FindItem(key);
  return item ? item->ReadInteger(defaultValue) : defaultValue;
}
int64_t TIniList::ReadInt64(std::string_view key, int64_t defaultValue) const {
  TIniItem* item = FindItem(key);
  return item ? item->ReadInt64(defaultValue) : defaultValue;
}
double TIniList::ReadReal(std::string_view key, double defaultValue) const {
  TIniItem* item = FindItem(key);
  return item ? item->ReadReal(defaultValue) : defaultValue;
}
bool TIniList::ReadBool(std::string_view key, bool defaultValue) const {
  TIniItem* item = FindItem(key);
  return item ? item->ReadBool(defaultValue) : defaultValue;
}
uint32_t TIniList::ReadColour(std::string_view key, uint32_t defaultColour) const {
  TIniItem* item = FindItem(key);
  return item ? item->ReadColour(defaultColour) : defaultColour;
}
TCommaList TIniList::ReadList(std::string_view key, char separator) const {
  TIniItem* item = FindItem(key);
  return item ? item->ReadList(separator) : TCommaList();
}
int TIniList::ReadIndex(std::string_view key, const std::vector<std::string_view>& candidates,
                        int defaultValue) const {
  TIniItem* item = FindItem(key);
  if (!item) return defaultValue;
  for (size_t i = 0; i < candidates.size(); ++i)
    if (SameText(item->Value(), candidates[i])) return static_cast<int>(i);
  return defaultValue;
}

void TIniList::WriteText(std::string_view key, std::string value) {
  FindOrCreateItem(key).SetValue(std::move(value));
}
void TIniList::WriteInteger(std::string_view key, int64_t value) {
  WriteText(key, std::to_string(value));
}
void TIniList::WriteBool(std::string_view key, bool value) { WriteText(key, value ? "1" : "0"); }

// --- TIniObject, TIniSection

TRef<TIniList> TIniObject::EmptyCopy() const { return MakeRef<TIniObject>(Name(), ClassName()); }

TRef<TIniList> TIniSection::EmptyCopy() const { return MakeRef<TIniSection>(Name()); }

// --- TIniFile

std::string DecodeProjectBytes(std::string_view bytes) {
  // A leading UTF-8 byte order mark is dropped; a UTF-16 little-endian mark selects that
  // conversion. Anything else is read as ANSI.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return Utf16LEBytesToUtf8(bytes.substr(2));
  return AnsiToUtf8(bytes);
}

void TIniFile::Cleanup() {
  Clear();
  TIniSection::Cleanup();
}

void TIniFile::Clear() {
  // Sections live in fSections, not in fChildren, so they are cleared separately.
  TIniList::Clear();
  fSectionIndex.clear();
  auto sections = std::move(fSections);
  fSections.clear();
  for (auto& section : sections) {
    section->fParent = nullptr;
    section->Clear();
  }
}

TRef<TIniItem> TIniFile::Copy() const {
  auto copy = MakeRef<TIniFile>();
  copy->Assign(*this);
  // Not FindOrCreateSection: an empty section name would find the copy itself.
  for (auto& section : fSections) copy->SectionForHeader(section->Name()).Assign(*section);
  return copy;
}

bool TIniFile::LoadFromStream(TStream& stream) {
  Clear();
  std::string bytes;
  int64_t remaining = -1;
  try {
    // An unknown size becomes -1.
    remaining = stream.GetSize() - stream.GetPosition();
  } catch (const EStreamError&) {
    remaining = -1;  // a forward-only stream; ReadRest enforces the limit
  }
  // A known oversize stream is refused before any read.
  if (remaining >= kMaxTextSize) return false;
  try {
    // Reads at most kMaxTextSize − 1 bytes.
    bytes = stream.ReadRest(kMaxTextSize - 1);
  } catch (const TCommonException&) {
    return false;
  }
  return LoadFromText(DecodeProjectBytes(bytes));
}

bool TIniFile::LoadFromFile(const std::string& path) {
  auto stream = TFileStream::Open(path, TFileMode::Read);
  if (!stream) return false;
  return LoadFromStream(*stream);
}

bool TIniFile::LoadFromText(std::string_view utf8Text) {
  Clear();
  if (AppendParsedLines(*this, utf8Text)) return true;
  Clear();
  return false;
}

bool TIniFile::LoadFromEscaped(std::string_view escaped) {
  return LoadFromText(DecodeEscaped(escaped));
}

void TIniFile::Write(TIniWriter& writer) const {
  // Root children come first without a header, then each section under its header, in fSections
  // order.
  writer.WriteChildren(*this, 0);
  for (auto& section : fSections) {
    writer.Line(0, "[" + section->Name() + "]");
    writer.WriteChildren(*section, 0);
  }
}

std::string TIniFile::SaveToText() const {
  // The same writer flag that SaveToEscaped sets to true.
  TIniWriter writer(false);
  Write(writer);
  return writer.Take();
}

std::string TIniFile::SaveToEscaped() const {
  TIniWriter writer(true);
  Write(writer);
  return writer.Take();
}

void TIniFile::SaveToStream(TStream& stream, bool byteOrderMark) const {
  // The mark is written ahead of all content, when asked for.
  if (byteOrderMark) stream.WriteText("\xEF\xBB\xBF");
  TIniWriter writer(false, &stream);
  Write(writer);
  writer.Flush();
}

TIniSection* TIniFile::FindSection(std::string_view name) const {
  // An empty name means the file's root list.
  if (name.empty()) return const_cast<TIniFile*>(this);
  auto it = fSectionIndex.find(name);
  return it == fSectionIndex.end() ? nullptr : it->second;
}

TIniSection& TIniFile::SectionForHeader(std::string_view name) {
  // An empty-named header always creates a new, unindexed section. A named one reuses any existing
  // section.
  if (!name.empty()) {
    if (auto it = fSectionIndex.find(name); it != fSectionIndex.end()) return *it->second;
  }
  auto section = MakeRef<TIniSection>(std::string(name));
  TIniSection& ref = *section;
  section->fParent = this;
  section->fIndex = fSections.size();
  fSections.push_back(std::move(section));
  if (!name.empty()) fSectionIndex.emplace(ref.Name(), &ref);
  return ref;
}

TIniSection& TIniFile::FindOrCreateSection(std::string_view name) {
  if (TIniSection* section = FindSection(name)) return *section;
  TIniSection& section = SectionForHeader(name);
  // Only here does a new section get an unnamed, valueless first child.
  section.Append(MakeRef<TIniItem>(std::nullopt, std::nullopt));
  return section;
}

TIniItem* TIniFile::PathLookup(std::string_view path, bool create) {
  size_t colon = path.find(':');
  // Without a colon the path starts in the root list; with one, the first component names the
  // section.
  if (colon == std::string_view::npos) return WalkPath(this, path, create);
  std::string_view sectionName = path.substr(0, colon);
  TIniSection* section = FindSection(sectionName);
  if (!section) {
    if (!create) return nullptr;
    section = &FindOrCreateSection(sectionName);
  }
  return WalkPath(section, path.substr(colon + 1), create);
}

std::string TIniFile::ReadText(std::string_view section, std::string_view key,
                               std::string_view defaultValue) const {
  TIniSection* s = FindSection(section);
  // The base TIniList reads are named explicitly, so the key is looked up within the section.
  return s ? s->TIniList::ReadText(key, defaultValue) : std::string(defaultValue);
}
int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                              int32_t defaultValue) const {
  TIniSection* s = FindSection(section);
  return s ? s->TIniList::ReadInteger(key, defaultValue) : defaultValue;
}
double TIniFile::ReadReal(std::string_view section, std::string_view key,
                          double defaultValue) const {
  TIniSection* s = FindSection(section);
  return s ? s->TIniList::ReadReal(key, defaultValue) : defaultValue;
}
bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  TIniSection* s = FindSection(section);
  return s ? s->TIniList::ReadBool(key, defaultValue) : defaultValue;
}
void TIniFile::WriteText(std::string_view section, std::string_view key, std::string value) {
  FindOrCreateSection(section).TIniList::WriteText(key, std::move(value));
}

}  // namespace viv
