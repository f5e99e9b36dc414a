/*
 * Reads GIF bytes with giflib and rebuilds each frame as a player would show it, over a canvas the
 * size of the logical screen. TGifReader::Open scans the file once to learn the screen size, each
 * frame's rectangle, delay, transparency and disposal, and the loop count. Every later composition
 * reopens the held bytes with a fresh TGifFile and redraws frames from the start or from a kept
 * key frame. A mutex around ComposeFrame, ComposeAll and KeyFrameIndices guards the key frames,
 * which composing adds and thins. The stores at the end hand out the first frame or a sheet with
 * all frames side by side.
 */
#include "image/loaders/gif_loader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/byte_reader.h"
#include "base/log.h"
#include "container/load_callback.h"
#include "image/picture_limits.h"
#include "image/picture_registry.h"

namespace viv {
namespace {

// Extension codes from the GIF format: graphic control (delay, disposal, transparency) and
// application blocks.
constexpr int kGraphicsControl = 0xF9;
constexpr int kApplication = 0xFF;
constexpr std::string_view kNetscape = "NETSCAPE2.0";
// A NETSCAPE loop count of 65535, like 0, makes FrameCount report an endless animation.
constexpr int kEndlessLoop = 65535;

int ReadBytes(GifFileType* gif, GifByteType* out, int count) {
  // giflib's read callback: UserData is the TByteReader handed to DGifOpen, and the return is the
  // number of bytes actually read.
  return static_cast<int>(static_cast<TByteReader*>(gif->UserData)->Read(out, count));
}

// One giflib decoder over the bytes, closed with its scope.
class TGifFile {
 public:
  explicit TGifFile(const std::string& bytes) : fCursor(bytes) {
    int error = 0;
    // On failure fGif stays null, so callers must check Get() before using the decoder.
    fGif = DGifOpen(&fCursor, &ReadBytes, &error);
  }
  ~TGifFile() {
    int error = 0;
    if (fGif) DGifCloseFile(fGif, &error);
  }
  TGifFile(const TGifFile&) = delete;
  TGifFile& operator=(const TGifFile&) = delete;
  GifFileType* operator->() const { return fGif; }
  GifFileType* Get() const { return fGif; }

  // giflib records every image descriptor it reads, growing that array one
  // entry at a time; with allocators that copy on each growth a long
  // animation takes quadratic time. Nothing here reads the records.
  bool GetImageDesc() {
    if (DGifGetImageDesc(fGif) != GIF_OK) return false;
    GifFreeSavedImages(fGif);
    fGif->ImageCount = 0;
    return true;
  }

  bool SkipCodes() {
    int size = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(fGif, &size, &block) != GIF_OK) return false;
    // Reads compressed sub-blocks until giflib returns a null block, which leaves the decoder at
    // the next record without decoding pixels.
    while (block)
      if (DGifGetCodeNext(fGif, &block) != GIF_OK) return false;
    return true;
  }
  // The extension's code and its sub-blocks, each with its length byte first.
  bool ReadExtension(int& code, std::vector<std::string>& blocks) {
    GifByteType* block = nullptr;
    if (DGifGetExtension(fGif, &code, &block) != GIF_OK) return false;
    while (block) {
      // block[0] is the sub-block's length, so each kept string is that many bytes plus the length
      // byte, and data starts at offset 1.
      blocks.emplace_back(reinterpret_cast<char*>(block), block[0] + 1);
      if (DGifGetExtensionNext(fGif, &block) != GIF_OK) return false;
    }
    return true;
  }

 private:
  TByteReader fCursor;
  GifFileType* fGif = nullptr;
};

// The rows of an interlaced frame in the order they are stored.
std::vector<int32_t> RowOrder(int32_t height, bool interlaced) {
  std::vector<int32_t> rows;
  rows.reserve(height);
  if (!interlaced) {
    for (int32_t y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  // The four GIF interlace passes; for height 10 the stored order is 0,8 / 4 / 2,6 / 1,3,5,7,9.
  const int32_t starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int32_t y = starts[pass]; y < height; y += steps[pass]) rows.push_back(y);
  return rows;
}

// A frame's rectangle cut to the canvas (empty when it lies outside).
struct TFrameRect {
  int32_t X0, Y0, X1, Y1;
  TFrameRect(const TBitmap& canvas, const TGifFrameInfo& frame)
      : X0(std::clamp(frame.Left, 0, canvas.Width())),
        Y0(std::clamp(frame.Top, 0, canvas.Height())),
        X1(std::clamp(frame.Left + frame.Width, X0, canvas.Width())),
        Y1(std::clamp(frame.Top + frame.Height, Y0, canvas.Height())) {}
  bool Empty() const { return X0 == X1 || Y0 == Y1; }
  size_t RowBytes() const { return static_cast<size_t>(X1 - X0) * 4; }
  uint8_t* At(TBitmap& canvas, int32_t y) const {
    return canvas.Row(y) + static_cast<size_t>(X0) * 4;
  }
};

void ClearRect(TBitmap& canvas, const TGifFrameInfo& frame) {
  TFrameRect rect(canvas, frame);
  for (int32_t y = rect.Y0; y < rect.Y1; ++y) std::memset(rect.At(canvas, y), 0, rect.RowBytes());
}

// What a frame with disposal 3 covers, kept while it shows so that it can be
// put back: never more than the frame's own rectangle.
class TSavedRect {
 public:
  TSavedRect(TBitmap& canvas, const TGifFrameInfo& frame) : fRect(canvas, frame) {
    if (fRect.Empty()) return;
    fPixels = MakeRef<TBitmap>(fRect.X1 - fRect.X0, fRect.Y1 - fRect.Y0, TPixelFormat::Argb32,
                               TBitmapInit::Uninitialized);
    for (int32_t y = fRect.Y0; y < fRect.Y1; ++y)
      std::memcpy(fPixels->Row(y - fRect.Y0), fRect.At(canvas, y), fRect.RowBytes());
  }
  void Restore(TBitmap& canvas) const {
    if (!fPixels) return;
    for (int32_t y = fRect.Y0; y < fRect.Y1; ++y)
      std::memcpy(fRect.At(canvas, y), fPixels->Row(y - fRect.Y0), fRect.RowBytes());
  }

 private:
  TFrameRect fRect;
  TRef<TBitmap> fPixels;
};

TRef<TGifReader> OpenReader(TStream& stream, std::string_view name) {
  char magic[3] = {};
  if (stream.Read(magic, 3) != 3 || std::string_view(magic, 3) != "GIF") return nullptr;
  // The signature is put back so that ReadPictureFile gets the file from its first byte.
  stream.Seek(-3, TSeekOrigin::Current);
  std::string bytes = ReadPictureFile(stream, name);
  return TGifReader::Open(std::move(bytes), std::string(name));
}

int32_t SheetWidth(const TGifReader& reader) {
  int64_t width = int64_t{reader.Width()} * static_cast<int64_t>(reader.Frames().size());
  // A sheet is the screen width times the frame count, computed in 64 bits; 400 wide with 30
  // frames gives 12000. A width past kMaxPictureSide yields 0.
  return width > kMaxPictureSide ? 0 : static_cast<int32_t>(width);
}

}  // namespace

TRef<TGifReader> TGifReader::Open(std::string bytes, std::string name) {
  // Only the GIF87a and GIF89a signatures are accepted; anything shorter than six bytes is
  // declined.
  if (bytes.size() < 6 ||
      (bytes.compare(0, 6, "GIF89a") != 0 && bytes.compare(0, 6, "GIF87a") != 0))
    return nullptr;
  TRef<TGifReader> reader =
      TRef<TGifReader>::Adopt(new TGifReader(std::move(bytes), std::move(name)));
  if (!reader->Scan()) return nullptr;
  return reader;
}

bool TGifReader::Scan() {
  TGifFile gif(fBytes);
  if (!gif.Get()) return false;
  fWidth = gif->SWidth;
  fHeight = gif->SHeight;
  // Graphic control values apply only to the next image: they are copied into that frame, then
  // reset once it is stored.
  TGifFrameInfo pending;  // graphic control values for the next frame
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.Get(), &type) != GIF_OK) break;
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      std::vector<std::string> blocks;
      if (!gif.ReadExtension(code, blocks)) break;
      // At least the length byte plus four data bytes: packed fields, a two-byte delay and the
      // transparent index.
      if (code == kGraphicsControl && !blocks.empty() && blocks[0].size() >= 5) {
        auto b = reinterpret_cast<const uint8_t*>(blocks[0].data());
        // Disposal sits in bits 2 to 4 of the packed byte. The delay is stored in hundredths of a
        // second, so 5 becomes 50 ms. The transparent index counts only when bit 0 is set.
        pending.Disposal = (b[1] >> 2) & 7;
        pending.DelayMs = LittleEndian16(b + 2) * 10;
        pending.Transparent = (b[1] & 1) ? b[4] : -1;
      } else if (code == kApplication && blocks.size() >= 2 && blocks[0].size() == 12 &&
                 blocks[0].compare(1, 11, kNetscape) == 0 && blocks[1].size() >= 4 &&
                 blocks[1][1] == 1) {
        auto b = reinterpret_cast<const uint8_t*>(blocks[1].data());
        // The loop count follows sub-block id 1 as a little-endian 16-bit value; the last NETSCAPE
        // block read wins.
        fLoopCount = LittleEndian16(b + 2);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE || !gif.GetImageDesc()) break;
    TGifFrameInfo frame = pending;
    frame.Left = gif->Image.Left;
    frame.Top = gif->Image.Top;
    frame.Width = gif->Image.Width;
    frame.Height = gif->Image.Height;
    frame.Interlaced = gif->Image.Interlace;
    // A zero delay becomes kGifDefaultDelayMs, so FramesPerSecond never divides by zero.
    if (frame.DelayMs == 0) frame.DelayMs = kGifDefaultDelayMs;
    if (!gif.SkipCodes()) break;
    fFrames.push_back(frame);
    pending = TGifFrameInfo();
  }
  // With no frame the reader is refused, so every other method may assume at least one frame.
  if (fFrames.empty()) return false;
  // A file without a screen size shows its first frame's extent.
  if (fWidth == 0 || fHeight == 0) {
    fWidth = fFrames[0].Left + fFrames[0].Width;
    fHeight = fFrames[0].Top + fFrames[0].Height;
  }
  return PictureSizeAllowed(fWidth, fHeight, fName);
}

double TGifReader::FramesPerSecond() const {
  int shortest = fFrames.front().DelayMs;
  for (const auto& frame : fFrames) shortest = std::min(shortest, frame.DelayMs);
  // Delays of 100, 50 and 70 ms give a shortest of 50, hence 20 per second.
  return 1000.0 / shortest;
}

int64_t TGifReader::LengthMs() const {
  int64_t length = 0;
  for (const auto& frame : fFrames) length += frame.DelayMs;
  return length;
}

int64_t TGifReader::FrameCount() const {
  if (fLoopCount == 0 || fLoopCount == kEndlessLoop) return kGifEndlessFrames;
  // With the same delays the length is 220 ms, and 220 × 20 / 1000 = 4.4 rounds to 4 frames.
  return std::llround(LengthMs() * FramesPerSecond() / 1000.0);
}

void TGifReader::Compose(size_t from, size_t to, TBitmap& canvas, bool keepKeyFrames,
                         const std::function<void(size_t, const TBitmap&)>& visit) {
  TGifFile gif(fBytes);
  if (!gif.Get()) return;
  std::vector<GifPixelType> line;
  size_t index = 0;
  bool broken = false;
  // Frames are read in file order up to `to`; a terminator or any giflib error ends composing
  // early.
  while (index <= to) {
    GifRecordType type;
    if (DGifGetRecordType(gif.Get(), &type) != GIF_OK || type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      std::vector<std::string> blocks;
      if (!gif.ReadExtension(code, blocks)) break;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE || !gif.GetImageDesc()) break;
    // Frames before `from` are already in the canvas, and once one frame is corrupt no later frame
    // is drawn, so their codes are only skipped and visit is not called.
    if (index < from || broken) {
      if (!gif.SkipCodes()) break;
      ++index;
      continue;
    }
    const TGifFrameInfo& frame = fFrames[index];
    // A frame with no area still reaches visit with the canvas unchanged, so a sheet column is
    // filled for it.
    if (frame.Width <= 0 || frame.Height <= 0) {
      if (!gif.SkipCodes()) break;
      visit(index, canvas);
      ++index;
      continue;
    }
    // Called before drawing, so a key holds the picture before frame `index`. The frame composing
    // started from is not stored again.
    if (keepKeyFrames && index > from) KeepKeyFrame(index, canvas);
    ++fDrawn;
    std::optional<TSavedRect> before;  // for disposal 3
    // Saved only when a later frame in this run will be drawn, since the last frame's disposal is
    // not applied.
    if (frame.Disposal == 3 && index < to) before.emplace(canvas, frame);

    // The frame's own palette is used before the global one; with neither, pixels are written as
    // grey.
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    line.resize(static_cast<size_t>(frame.Width));
    for (int32_t y : RowOrder(frame.Height, frame.Interlaced)) {
      if (DGifGetLine(gif.Get(), line.data(), frame.Width) != GIF_OK) {
        // What the frame drew so far stays; later frames are not read.
        broken = true;
        break;
      }
      int32_t cy = frame.Top + y;
      if (cy < 0 || cy >= canvas.Height()) continue;
      uint8_t* row = canvas.Row(cy);
      for (int32_t x = 0; x < frame.Width; ++x) {
        int32_t cx = frame.Left + x;
        int index8 = line[x];
        // Transparent is -1 when unset, which no 8-bit index equals, so every pixel is then drawn.
        if (cx < 0 || cx >= canvas.Width() || index8 == frame.Transparent) continue;
        uint8_t* p = row + static_cast<size_t>(cx) * 4;
        if (map && index8 < map->ColorCount) {
          const GifColorType& c = map->Colors[index8];
          p[0] = c.Blue;
          p[1] = c.Green;
          p[2] = c.Red;
        } else {
          // An index outside the palette becomes a grey level equal to the index.
          p[0] = p[1] = p[2] = static_cast<uint8_t>(index8);
        }
        p[3] = 0xFF;
      }
    }
    LoadCallback(nullptr);
    visit(index, canvas);
    // The disposal of this frame prepares the picture for the next one.
    if (index < to && frame.Disposal == 2) ClearRect(canvas, frame);
    if (before) before->Restore(canvas);
    ++index;
  }
}

bool TGifReader::MakeRoomForKeyFrame(int64_t bytes) {
  int64_t budget = PictureBudget() / kGifKeyFrameBudgetShare;
  if (bytes > budget) return false;
  // Each pass doubles the interval and drops keys off the new grid. The loop ends because, once
  // the interval exceeds every index, no key is left and the check above guarantees `bytes` fits.
  // For example, keys 10, 20, 30 and 40 with interval 20 keep 20 and 40.
  while (fKeyFrames.size() + 1 > kGifMaxKeyFrames || fKeyBytes + bytes > budget) {
    // Every other key frame goes: those left lie twice as far apart.
    fKeyInterval *= 2;
    std::erase_if(fKeyFrames, [&](const TKeyFrame& key) {
      if (key.Index % fKeyInterval == 0) return false;
      fKeyBytes -= static_cast<int64_t>(key.Picture->ByteSize());
      return true;
    });
  }
  return true;
}

void TGifReader::KeepKeyFrame(size_t index, const TBitmap& canvas) {
  if (index % fKeyInterval != 0) return;
  auto at = std::lower_bound(fKeyFrames.begin(), fKeyFrames.end(), index,
                             [](const TKeyFrame& key, size_t i) { return key.Index < i; });
  if (at != fKeyFrames.end() && at->Index == index) return;
  auto bytes = static_cast<int64_t>(canvas.ByteSize());
  // Thinning may have doubled the interval, so an index such as 30 can leave the grid (now 20) and
  // is then not stored.
  if (!MakeRoomForKeyFrame(bytes) || index % fKeyInterval != 0) return;
  // Key frames only save time: without room in the picture budget there is
  // none.
  if (PictureBudgetLeft() < bytes) return;
  try {
    TRef<TBitmap> picture = ConvertBitmap(canvas, TPixelFormat::Argb32);
    // The search is repeated because thinning erased entries and made the earlier iterator
    // invalid.
    at = std::lower_bound(fKeyFrames.begin(), fKeyFrames.end(), index,
                          [](const TKeyFrame& key, size_t i) { return key.Index < i; });
    fKeyFrames.insert(at, TKeyFrame{index, std::move(picture)});
    fKeyBytes += bytes;
  } catch (const EPictureBudget&) {
  }
}

TRef<TBitmap> TGifReader::ComposeFrame(size_t k) {
  std::lock_guard guard(fLock);
  // An index past the end composes the last frame; fFrames is never empty here.
  k = std::min(k, fFrames.size() - 1);
  // The nearest key frame at or before k.
  auto after = std::upper_bound(fKeyFrames.begin(), fKeyFrames.end(), k,
                                [](size_t i, const TKeyFrame& key) { return i < key.Index; });
  const TKeyFrame* key = after == fKeyFrames.begin() ? nullptr : &*std::prev(after);
  size_t from = key ? key->Index : 0;
  TRef<TBitmap> canvas = MakeRef<TBitmap>(fWidth, fHeight, TPixelFormat::Argb32);
  if (key) {
    // Key pictures are Argb32 copies of a canvas of this same size, so a raw copy restores the
    // picture before frame `from`.
    std::memcpy(canvas->Data(), key->Picture->Data(), canvas->ByteSize());
    if (from == k) LogLine("Twice Extracting KeyFrame#" + std::to_string(k) + " at " + fName);
  }
  // The canvas itself is the result: it ends as frame k shows it.
  Compose(from, k, *canvas, true, [](size_t, const TBitmap&) {});
  return canvas;
}

std::vector<size_t> TGifReader::KeyFrameIndices() {
  std::lock_guard guard(fLock);
  std::vector<size_t> indices;
  for (const TKeyFrame& key : fKeyFrames) indices.push_back(key.Index);
  return indices;
}

void TGifReader::ComposeAll(const std::function<void(size_t, const TBitmap&)>& visit) {
  std::lock_guard guard(fLock);
  auto canvas = MakeRef<TBitmap>(fWidth, fHeight, TPixelFormat::Argb32);
  // No key frames are kept here, and visit sees every frame on one shared canvas.
  Compose(0, fFrames.size() - 1, *canvas, false, visit);
}

TGifBitmapStore::TGifBitmapStore(std::string name, TRef<TGifReader> reader, bool sheet)
    : TSysBitmapStore(std::move(name), sheet ? SheetWidth(*reader) : reader->Width(),
                      reader->Height(), TPixelFormat::Argb32),
      fReader(std::move(reader)),
      fSheet(sheet) {}

TRef<TBitmap> TGifBitmapStore::DecodeLevel(int level) {
  if (level != 0) return nullptr;
  if (!fSheet) return fReader->ComposeFrame(0);
  auto sheet = MakeRef<TBitmap>(Width(), Height(), TPixelFormat::Argb32);
  size_t frameBytes = static_cast<size_t>(fReader->Width()) * 4;
  // Frame `index` lands at byte offset index × width × 4 in each sheet row; with a 100-pixel
  // width, frame 3 starts at byte 1200.
  fReader->ComposeAll([&](size_t index, const TBitmap& frame) {
    for (int32_t y = 0; y < frame.Height(); ++y)
      std::memcpy(sheet->Row(y) + index * frameBytes, frame.Row(y), frameBytes);
  });
  return sheet;
}

TRef<TSysBitmapStore> LoadGifPicture(TStream& stream, std::string_view name) {
  auto reader = OpenReader(stream, name);
  return reader ? MakeRef<TGifBitmapStore>(std::string(name), reader, false) : nullptr;
}

TRef<TSysBitmapStore> LoadGifFirstFrame(TStream& stream, std::string_view name) {
  auto reader = OpenReader(stream, name);
  if (!reader) return nullptr;
  // The first frame is composed now, and only that picture is kept in the wrapper.
  return MakeRef<TWrapperBitmapStore>(std::string(name), reader->ComposeFrame(0), "gif");
}

TRef<TSysBitmapStore> LoadGifFramesAtlas(TStream& stream, std::string_view name) {
  auto reader = OpenReader(stream, name);
  if (!reader) return nullptr;
  int64_t width = int64_t{reader->Width()} * static_cast<int64_t>(reader->Frames().size());
  // The sheet size is checked before the store is built, so the store never receives the zero
  // width SheetWidth gives for oversized sheets.
  if (!PictureSizeAllowed(width, reader->Height(), name)) return nullptr;
  return MakeRef<TGifBitmapStore>(std::string(name), reader, true);
}

}  // namespace viv
