/*
 * Reads and writes the VectTxt2 entry. It holds a line count and the face metrics, then for each
 * line a glyph count followed by that line's references (pen x, size, glyph index, font key).
 * Reading works on a byte view through TEntryReader and checks each count and text length before
 * anything is sized. It also hands each key to the optional loader. Writing emits the same fields
 * in the same order and drops OffsetY.
 */
#include "text/vector/vector_text_io.h"

#include "base/text.h"
#include "text/vector/entry_bytes.h"

namespace viv {
namespace {

// A glyph reference: pen x, size, glyph index, key length (an empty key).
constexpr size_t kMinGlyphReferenceBytes = 4 + 4 + 2 + 4;
// The fewest bytes a line can take: its glyph count alone.
constexpr size_t kMinLineBytes = 4;

}  // namespace

std::string TEntryReader::Text(int32_t maxLength) {
  int32_t length = Int32();
  // The length counts UTF-16 units of two bytes each, and bounding it by Remaining() / 2 keeps
  // length * 2 within the bytes left. Example: with 10 bytes left, a length of 5 reads and a
  // length of 6 throws.
  if (length < 0 || length > maxLength || static_cast<size_t>(length) > Remaining() / 2)
    throw EStreamError("Incorrect text length");
  std::string_view bytes = fBytes.substr(fPosition, static_cast<size_t>(length) * 2);
  fPosition += bytes.size();
  return Utf16LEBytesToUtf8(bytes);
}

void TEntryWriter::Text(std::string_view utf8) {
  std::u16string text = Utf8ToUtf16(utf8);
  // The count is in UTF-16 code units, which is what the reading Text expects.
  Int32(static_cast<int32_t>(text.size()));
  for (char16_t c : text) UInt16(static_cast<uint16_t>(c));
}

TRef<TCachedVectorText> ReadVectorText(std::string_view bytes, TFontCache& cache,
                                       const TFontKeyLoader& loader) {
  TEntryReader reader(bytes);
  auto text = MakeRef<TCachedVectorText>(cache);
  // The line count comes before the face metrics, in the writer's order.
  int32_t lineCount = reader.Count(kMinLineBytes, "line");
  TFaceMetrics face;
  face.Ascent = reader.Int32();
  face.Descent = reader.Int32();
  face.UnderlinePosition = reader.Float();
  face.UnderlineThickness = reader.Float();
  face.StrikeoutPosition = reader.Float();
  face.StrikeoutThickness = reader.Float();
  text->SetFace(face);
  auto& lines = text->Lines();
  lines.resize(static_cast<size_t>(lineCount));
  for (TGlyphLine& line : lines) {
    int32_t glyphCount = reader.Count(kMinGlyphReferenceBytes, "glyph");
    line.resize(static_cast<size_t>(glyphCount));
    for (TGlyphPointer& pointer : line) {
      pointer.PenX = reader.Int32();
      pointer.Size = reader.Float();
      pointer.GlyphIndex = reader.UInt16();
      pointer.FontKey = reader.Text(kMaxFontKeyLength);
      // The loader is called once per reference, so a key shared by many glyphs is reported each
      // time.
      if (loader) loader(pointer.FontKey);
    }
  }
  return text;
}

TRef<TCachedVectorText> ReadVectorText(TStream& stream, TFontCache& cache,
                                       const TFontKeyLoader& loader) {
  std::string bytes = stream.ReadRest(kMaxVectorTextEntryBytes);
  return ReadVectorText(bytes, cache, loader);
}

void WriteVectorText(const TCachedVectorText& text, TStream& stream) {
  TEntryWriter writer;
  const TFaceMetrics& face = text.Face();
  writer.Int32(text.LineCount());
  writer.Int32(face.Ascent);
  writer.Int32(face.Descent);
  writer.Float(face.UnderlinePosition);
  writer.Float(face.UnderlineThickness);
  writer.Float(face.StrikeoutPosition);
  writer.Float(face.StrikeoutThickness);
  for (const TGlyphLine& line : text.Lines()) {
    writer.Int32(static_cast<int32_t>(line.size()));
    for (const TGlyphPointer& pointer : line) {
      writer.Int32(pointer.PenX);
      writer.Float(pointer.Size);
      writer.UInt16(pointer.GlyphIndex);
      writer.Text(pointer.FontKey);
    }
  }
  stream.WriteText(writer.Bytes());
}

}  // namespace viv
