#include "text/buttons/button_producer.h"

#include <map>

#include "base/log.h"
#include "image/picture_limits.h"
#include "project/ini_tree.h"
#include "text/buttons/button_picture_name.h"
#include "text/fonts/live_text.h"
#include "text/layout/text_producer.h"

namespace viv {
namespace {

std::mutex gPieceLock;
struct TPieceTable {
  std::map<std::pair<uint64_t, std::string>, TRef<TBitmap>> Pictures;
  size_t Bytes = 0;
  size_t Limit = kDefaultButtonPieceCacheBytes;
};
TPieceTable& Pieces() {
  static TPieceTable table;
  return table;
}

// Pictures only the table holds go, until the new one fits or none is left.
void MakeRoom(TPieceTable& table, size_t bytes) {
  for (auto it = table.Pictures.begin();
       it != table.Pictures.end() && table.Bytes + bytes > table.Limit;) {
    if (it->second->RefCount() == 1) {
      table.Bytes -= it->second->ByteSize();
      it = table.Pictures.erase(it);
    } else {
      ++it;
    }
  }
}

// A file name as the error picture shows it: no longer than a path can be,
// so that a theme's line of any length stays one short line of text.
std::string ShownFileName(std::string_view name) {
  if (name.size() <= kMaxShownFileName) return std::string(name);
  size_t end = kMaxShownFileName;
  // Not inside a UTF-8 sequence.
  while (end > 0 && (static_cast<uint8_t>(name[end]) & 0xC0) == 0x80) --end;
  return std::string(name.substr(0, end));
}

}  // namespace

TRef<TBitmap> CachedButtonPiece(uint64_t scope, const std::string& path,
                                const TPieceLoader& loader) {
  // Held while loading, so that one picture is never loaded twice at once.
  std::lock_guard guard(gPieceLock);
  TPieceTable& table = Pieces();
  auto key = std::make_pair(scope, path);
  auto it = table.Pictures.find(key);
  if (it != table.Pictures.end()) return it->second;
  TRef<TBitmap> picture = loader(path);
  if (!picture) return nullptr;
  picture = EnsureFormat(std::move(picture), TPixelFormat::Argb32);
  MakeRoom(table, picture->ByteSize());
  table.Bytes += picture->ByteSize();
  table.Pictures.emplace(std::move(key), picture);
  return picture;
}

size_t CachedButtonPieceCount() {
  std::lock_guard guard(gPieceLock);
  return Pieces().Pictures.size();
}

void SetButtonPieceCacheLimit(size_t bytes) {
  std::lock_guard guard(gPieceLock);
  Pieces().Limit = bytes;
}

// --- TButtonProducer

TButtonProducer::TButtonProducer(std::string theme, TPieceLoader loader, uint64_t scope,
                                 TStopQuery stop)
    : fTheme(theme),
      fLoader(std::move(loader)),
      fScope(scope),
      fStop(std::move(stop)),
      fPieceTheme(std::move(theme)) {}

bool TButtonProducer::LoadTheme(TStream& stream, std::string_view theme) {
  auto file = MakeRef<TIniFile>();
  if (!file->LoadFromStream(stream)) return false;
  TButtonTheme values = ReadButtonTheme(*file);
  std::lock_guard guard(fLock);
  fPieceTheme = std::string(theme);
  fValues = std::move(values);
  fLoaded = true;
  return true;
}

TButtonTheme TButtonProducer::Values() const {
  std::lock_guard guard(fLock);
  return fValues;
}

TImage TButtonProducer::MakeButtonPicture(int32_t state, int32_t width, int32_t hue,
                                          int32_t saturation, int32_t lightness) const {
  if (!fLoaded) return {};
  std::string theme;
  TButtonTheme values;
  {
    std::lock_guard guard(fLock);
    theme = fPieceTheme;
    values = fValues;
  }
  std::string name = MakeButtonPictureName({theme, state, width, hue, saturation, lightness});
  const int32_t templateWidth = values.TemplateWidth(), templateHeight = values.TemplateHeight();
  // Any other state has no pieces: its first piece is missing.
  TButtonPieces pieces;
  if (state >= 0 && state < kButtonStateCount) pieces = values.States[static_cast<size_t>(state)];

  // Every piece is had before anything is drawn; the first that cannot be,
  // in drawing order, names the error.
  std::array<TRef<TBitmap>, kButtonPieceCount> held;
  TButtonPieceBitmaps pictures{};
  for (TButtonPiece which : kButtonDrawOrder) {
    size_t index = static_cast<size_t>(which);
    if (!fLoader) return ErrorPicture(kFileOpenErrorText, name);
    TRef<TBitmap> picture;
    if (!pieces[index].FileName.empty())
      picture = CachedButtonPiece(fScope, theme + "\\" + pieces[index].FileName, fLoader);
    if (!picture || picture->Width() != templateWidth || picture->Height() != templateHeight)
      return ErrorPicture(std::string(kIncorrectImageText) + ShownFileName(pieces[index].FileName),
                          name);
    pictures[index] = picture.Get();
    held[index] = std::move(picture);
  }
  if (width < 1 || !PictureSizeAllowed(width, templateHeight, name)) return {};
  try {
    TRef<TBitmap> picture = AssembleButtonPicture(pieces, pictures, width, templateHeight, fStop);
    AdjustButtonColours(*picture, hue, saturation, lightness, fStop);
    return TImage(MakeRef<TWrapperBitmapStore>(name, picture, "generated"));
  } catch (const EPictureBudget&) {
    return {};
  }
}

TImage TButtonProducer::ErrorPicture(std::string_view text, const std::string& name) const {
  try {
    // A producer of its own each time: producers draw on one thread at a time.
    TTextProducer producer;
    producer.SetVectorText(MakeSimpleVectorText(TFontParams{}, {std::string(text)}));
    TRenderTextOptions options;
    options.Colour = kErrorTextColour;
    options.Background = kErrorBackColour;
    options.Name = name;
    return producer.RenderText(options);
  } catch (const TCommonException& e) {
    LogLine("Button picture " + name + ": " + std::string(text) + ": " + e.Message());
    return {};
  }
}

// --- TButtonProducerHost

TRef<TButtonProducer> TButtonProducerHost::GetProducer(std::string_view theme) {
  std::lock_guard guard(fLock);
  for (auto it = fProducers.rbegin(); it != fProducers.rend(); ++it)
    if ((*it)->Theme() == theme) return *it;
  auto producer = MakeRef<TButtonProducer>(std::string(theme), fLoader, fScope, fStop);
  fProducers.push_back(producer);
  return producer;
}

}  // namespace viv
