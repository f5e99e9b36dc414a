/*
 * Reads and writes QVGF picture files. LoadQvgfPicture checks the magic and parses the field
 * header through ReadHeader and ReadQvgfString. It keeps the rest of the stream as the compressed
 * payload in a TGfxImage, which a TGfxBitmapStore wraps. Nothing is decoded until level 0 is asked
 * for: DecodeLevel then calls TGfxImage::Decoded. Decoded, under a lock, inflates the payload up
 * to a bounded size, decodes it as a BMP, checks it against the header's size and caches the
 * result. EncodeQvgf writes the same layout: magic, field count, name and value strings, then the
 * deflated BMP.
 */
#include "image/loaders/qvgf_loader.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "base/byte_reader.h"
#include "base/inflate_stream.h"
#include "base/log.h"
#include "base/partial_stream.h"
#include "base/text.h"
#include "container/load_callback.h"
#include "image/loaders/bmp_loader.h"
#include "image/picture_registry.h"

namespace viv {
namespace {

// Room for the BMP headers and a palette beside the pixels of the largest BMP
// of the declared size; more inflated data than that is not a picture.
constexpr int64_t kBmpOverhead = 64 * 1024;

// false only when fewer than 2 bytes remain; a length the stream cannot back
// yields an empty value (and takes what there was).
bool ReadQvgfString(TStream& stream, std::string& value) {
  // The length is two little-endian bytes, so a string holds at most 65535 bytes.
  uint8_t length[2];
  if (stream.Read(length, 2) != 2) return false;
  size_t n = LittleEndian16(length);
  value.assign(n, '\0');
  // A short read or bytes that are not valid UTF-8 give an empty value but still return true; only
  // a missing length ends the header parse.
  if (stream.Read(value.data(), n) != n || !IsValidUtf8(value)) value.clear();
  return true;
}

// Only a whole, non-empty decimal passes: "12" gives 12, while "12px", " 12" and "" fail, as do
// values outside int64_t.
bool ParseDecimal(const std::string& text, int64_t& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

std::optional<TQvgfHeader> ReadHeader(TStream& stream, std::string_view name) {
  uint8_t count[2];
  if (stream.Read(count, 2) != 2) return std::nullopt;
  TQvgfHeader header;
  // A later field with the same name replaces an earlier one in the map.
  for (int n = LittleEndian16(count); n > 0; --n) {
    std::string field, value;
    if (!ReadQvgfString(stream, field) || !ReadQvgfString(stream, value)) return std::nullopt;
    header.Fields[field] = value;
  }
  auto file = header.Fields.find("File");
  int64_t width = 0, height = 0, original = 0;
  auto number = [&](const char* key, int64_t& out) {
    auto it = header.Fields.find(key);
    return it != header.Fields.end() && ParseDecimal(it->second, out);
  };
  // File, Width, Height and OriginalSize must all be present, and the three numbers must parse, or
  // the file is declined.
  if (file == header.Fields.end() || !number("Width", width) || !number("Height", height) ||
      !number("OriginalSize", original))
    return std::nullopt;
  // The size check runs before the int32_t casts below.
  if (!PictureSizeAllowed(width, height, name)) return std::nullopt;
  header.File = file->second;
  header.Width = static_cast<int32_t>(width);
  header.Height = static_cast<int32_t>(height);
  header.OriginalSize = original;
  return header;
}

}  // namespace

TRef<TBitmap> TGfxImage::Decoded() {
  std::lock_guard guard(fLock);
  if (fDecoded) return fDecoded;
  TRef<TBitmap> bitmap;
  try {
    // The inflate limit is OriginalSize clamped to 0..width x height x 4 + kBmpOverhead, computed
    // in int64_t. For example, a 100 x 50 picture allows at most 20000 + 65536 = 85536 bytes,
    // whatever OriginalSize claims.
    int64_t largest = int64_t{fHeader.Width} * fHeader.Height * 4 + kBmpOverhead;
    int64_t limit = std::clamp<int64_t>(fHeader.OriginalSize, 0, largest);
    // The size is taken before fPayload is moved into the stream on the next line.
    auto size = static_cast<int64_t>(fPayload.size());
    auto compressed = MakeRef<TPartialStream>(MakeRef<TMemoryStream>(std::move(fPayload)), 0, size);
    compressed->SetReadCallback(LoadReadCallback(), TPartialStream::kPieceWithoutCallback);
    TRef<TMemoryStream> inflated = InflateToMemory(compressed, limit);
    bitmap = DecodeBmp(inflated->Data(), fHeader.File);
    // A BMP that decodes to another size than the header's is treated as a failure, since the
    // store was built with the header's size.
    if (bitmap && (bitmap->Width() != fHeader.Width || bitmap->Height() != fHeader.Height)) {
      LogLine("QVGF \"" + fHeader.File + "\": payload size differs from the header");
      bitmap.Reset();
    }
  } catch (const std::exception& e) {
    LogLine("QVGF \"" + fHeader.File + "\" not decoded: " + e.what());
    bitmap.Reset();
  }
  // The payload is dropped whether or not decoding worked, so a failed picture is never retried;
  // later calls return the cached fill from the check at the top.
  fPayload = std::string();
  if (bitmap) {
    fDecoded = EnsureFormat(bitmap, TPixelFormat::Argb32);
  } else {
    fDecoded = MakeRef<TBitmap>(fHeader.Width, fHeader.Height, TPixelFormat::Argb32);
    fDecoded->Fill(kQvgfFillColour);
    fFailed.store(true);
  }
  return fDecoded;
}

TGfxBitmapStore::TGfxBitmapStore(std::string name, TRef<TGfxImage> image)
    : TSysBitmapStore(std::move(name), image->Header().Width, image->Header().Height,
                      TPixelFormat::Argb32),
      fImage(std::move(image)) {}

TRef<TBitmap> TGfxBitmapStore::DecodeLevel(int level) {
  // Only level 0 comes from the file; other levels give nullptr here.
  return level == 0 ? fImage->Decoded() : nullptr;
}

TRef<TSysBitmapStore> LoadQvgfPicture(TStream& stream, std::string_view name) {
  char magic[4] = {};
  if (stream.Read(magic, 4) != 4 || std::string_view(magic, 4) != kQvgfMagic) return nullptr;
  std::optional<TQvgfHeader> header = ReadHeader(stream, name);
  if (!header) return nullptr;
  // The remaining length is taken before reading, so a payload shorter than the stream reported
  // declines the file.
  int64_t expected = stream.GetSize() - stream.GetPosition();
  std::string payload = ReadPictureFile(stream, name);
  if (static_cast<int64_t>(payload.size()) < expected) return nullptr;
  auto image = MakeRef<TGfxImage>(std::move(*header), std::move(payload));
  return MakeRef<TGfxBitmapStore>(std::string(name), image);
}

std::string EncodeQvgf(const TBitmap& bitmap, std::string_view file,
                       const std::vector<std::pair<std::string, std::string>>& extraFields) {
  std::string bmp = EncodeBmp(bitmap);
  std::vector<std::pair<std::string, std::string>> fields = extraFields;
  // A key already present in extraFields is not added again, so caller values win and keep their
  // place. For example, {"Width", "9"} stays 9 even for a 10-pixel-wide bitmap.
  auto add = [&](const char* key, std::string value) {
    for (const auto& [k, v] : fields)
      if (k == key) return;
    fields.emplace_back(key, std::move(value));
  };
  add("File", std::string(file));
  add("Width", std::to_string(bitmap.Width()));
  add("Height", std::to_string(bitmap.Height()));
  // OriginalSize is the uncompressed BMP length, which Decoded uses as the inflate limit.
  add("OriginalSize", std::to_string(bmp.size()));
  std::string out(kQvgfMagic);
  // Writes the low 16 bits, low byte first, matching LittleEndian16 on reading.
  auto put16 = [&](size_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
  };
  auto putString = [&](const std::string& s) {
    put16(s.size());
    out += s;
  };
  put16(fields.size());
  for (const auto& [key, value] : fields) {
    putString(key);
    putString(value);
  }
  return out + DeflateRaw(bmp);
}

}  // namespace viv
