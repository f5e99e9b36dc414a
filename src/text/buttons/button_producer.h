// Button producers: one per theme, making the pictures of its buttons from
// the theme's pieces; a producer host per show hands out producers by theme.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/ref_object.h"
#include "base/stream.h"
#include "image/bitmap.h"
#include "image/bitmap_store.h"
#include "text/buttons/button_assembly.h"
#include "text/buttons/button_theme.h"

namespace viv {

// Reads a picture of the buttons folder by its relative path (theme "\" file)
// and returns its full-size 32-bit pixels, or none.
using TPieceLoader = std::function<TRef<TBitmap>(std::string_view path)>;

// Piece pictures, process-wide: loaded on first use and kept until the player
// ends. The scope tells apart the pictures of equal paths in different shows.
// Failed loads are not kept, so a later request tries again. The pictures
// kept may take the limit's bytes; past it, those nobody else holds go first,
// so a show of many large pieces cannot hold the picture budget for good.
TRef<TBitmap> CachedButtonPiece(uint64_t scope, const std::string& path,
                                const TPieceLoader& loader);
size_t CachedButtonPieceCount();
inline constexpr size_t kDefaultButtonPieceCacheBytes = size_t{64} << 20;
void SetButtonPieceCacheLimit(size_t bytes);

// The texts of the error picture that stands in for a button whose pieces
// cannot be had.
inline constexpr std::string_view kIncorrectImageText = "Incorrect Image: ";
inline constexpr std::string_view kFileOpenErrorText = "FileOpenError";
// File names are shown up to this many bytes.
inline constexpr size_t kMaxShownFileName = 260;
// Opaque yellow on opaque blue, in the default font at scale 1.
inline constexpr uint32_t kErrorTextColour = 0xFFFFFF00;
inline constexpr uint32_t kErrorBackColour = 0xFF0000FF;

class TButtonProducer : public TRefObject {
 public:
  // Without a loader no piece can be had: every picture is the
  // "FileOpenError" picture.
  TButtonProducer(std::string theme, TPieceLoader loader, uint64_t scope, TStopQuery stop);

  // The name the producer is found by.
  const std::string& Theme() const { return fTheme; }
  // Reads every key of the theme's "btn.ini"; false, and not loaded, when the
  // stream is no project text. The theme name is the folder the pieces are
  // read from and the first field of the pictures' names.
  bool LoadTheme(TStream& stream, std::string_view theme);
  bool Loaded() const { return fLoaded; }
  // The theme as read (defaults before loading).
  TButtonTheme Values() const;

  // The picture of a state (0 normal, 1 hover, 2 pressed), width in pixels,
  // hue in degrees, saturation and lightness in percent; none when the theme
  // is not loaded or the size is no picture's. A piece that cannot be had
  // gives the error picture instead.
  TImage MakeButtonPicture(int32_t state, int32_t width, int32_t hue, int32_t saturation,
                           int32_t lightness) const;

 private:
  TImage ErrorPicture(std::string_view text, const std::string& name) const;

  std::string fTheme;
  TPieceLoader fLoader;
  uint64_t fScope;
  TStopQuery fStop;
  mutable std::mutex fLock;  // guards what a theme load sets
  std::string fPieceTheme;
  TButtonTheme fValues;
  std::atomic<bool> fLoaded{false};
};

class TButtonProducerHost : public TRefObject {
 public:
  TButtonProducerHost(TPieceLoader loader, uint64_t scope, TStopQuery stop)
      : fLoader(std::move(loader)), fScope(scope), fStop(std::move(stop)) {}

  // The producer of the theme (exact name), or a new one, not yet loaded.
  TRef<TButtonProducer> GetProducer(std::string_view theme);

 private:
  TPieceLoader fLoader;
  uint64_t fScope;
  TStopQuery fStop;
  std::mutex fLock;
  std::vector<TRef<TButtonProducer>> fProducers;
};

}  // namespace viv
