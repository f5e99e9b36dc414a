/*
 * Resolves family names to FreeType faces through fontconfig, shapes lines with HarfBuzz, and
 * returns glyph outlines as paths in pixels of a 96-pixel em. Every public call takes fLock and
 * then goes through FaceFor, which caches, by font key, the face that OpenFace opened.
 * fFacesByFile owns the faces, keyed by file, index and synthetic style; fFacesByKey and
 * fSubstitutes only point into it. LayoutLine splits a line into bidirectional runs, then into
 * runs of one face and one script, and shapes each. The FontKey each glyph records lets
 * GetGlyphPath find the same face again. Characters the requested face lacks go to a substitute
 * that fontconfig picks by coverage.
 */
#include "text/fonts/freetype_vectorizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>
#include <unicode/ubidi.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "base/log.h"
#include "base/text.h"

namespace viv {
namespace {

// FreeType's 26.6 fixed point: dividing by 64 gives pixels, so an advance of 3072 is 48 pixels.
constexpr double kFixed26_6 = 64.0;
// Unhinted outlines and no embedded bitmaps, so shapes and advances scale linearly; HarfBuzz gets
// the same flags, so its advances agree with the loaded glyphs.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
// Only bold and italic pick or synthesize a face; other style bits are masked off before any cache
// key is made.
constexpr uint8_t kFaceStyles = kStyleBold | kStyleItalic;

// Rounds to nearest and clamps into the int32 range; NaN and infinities give 0, so a broken font
// value cannot overflow the cast.
int32_t RoundToInt(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int32_t>(std::clamp(std::round(value), -2147483648.0, 2147483647.0));
}

// The same cut is used for cache keys and for fontconfig lookups, so the two always agree on a
// long name.
std::string CutFamily(std::string_view family) {
  return std::string(family.substr(0, kMaxFamilyLength));
}

// Collects FT_Outline_Decompose callbacks into a path; the user pointer is the TDecomposer passed
// in GetGlyphPath, and each callback returns 0 so decomposition goes on.
struct TDecomposer {
  TPath Path;
  static TDecomposer& Of(void* user) { return *static_cast<TDecomposer*>(user); }
  void Add(const FT_Vector* v, int32_t kind) {
    // FreeType's y grows upwards; ours downwards.
    Path.push_back(
        {static_cast<float>(v->x / kFixed26_6), static_cast<float>(-v->y / kFixed26_6), kind});
  }
  static int MoveTo(const FT_Vector* to, void* user) {
    Of(user).Add(to, kPathMove);
    return 0;
  }
  static int LineTo(const FT_Vector* to, void* user) {
    Of(user).Add(to, kPathLine);
    return 0;
  }
  // A conic segment stores its control point and then its end point, both tagged quadratic; its
  // start is the previous point in the path.
  static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    Of(user).Add(control, kPathQuadratic);
    Of(user).Add(to, kPathQuadratic);
    return 0;
  }
  // A cubic segment stores two control points and then its end, all three tagged cubic.
  static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    Of(user).Add(c1, kPathCubic);
    Of(user).Add(c2, kPathCubic);
    Of(user).Add(to, kPathCubic);
    return 0;
  }
};

// The outline moved and squeezed into its black box: its smallest x becomes
// at least A, and its largest at most A + B.
void FitIntoBlackBox(TPath& path, int32_t a, int32_t b) {
  // An outline with no points, such as a space, has no x range and is left as it is.
  if (path.empty()) return;
  auto [low, high] = std::minmax_element(path.begin(), path.end(),
                                         [](const auto& p, const auto& q) { return p.X < q.X; });
  float minX = low->X, maxX = high->X;
  // Example: a = 2, b = 10 and x from 0 to 14. The shift of 2 gives 2 to 16; right is then 12, and
  // the factor 10/14 maps 16 to 12 while 2 stays.
  if (minX < a) {
    float shift = static_cast<float>(a) - minX;
    for (TPathPoint& p : path) p.X += shift;
    minX += shift;
    maxX += shift;
  }
  float right = static_cast<float>(a + b);
  // The maxX > minX test keeps a zero-width outline from dividing by zero.
  if (maxX > right && maxX > minX) {
    float factor = (right - minX) / (maxX - minX);
    for (TPathPoint& p : path) p.X = minX + (p.X - minX) * factor;
  }
}

}  // namespace

// Either handle is null when its library failed to start, and FaceFor then returns null for every
// request.
struct TFreeTypeVectorizer::TLibrary {
  FT_Library Ft = nullptr;
  FcConfig* Config = nullptr;
};

// Holds the FreeType face, a HarfBuzz font over it, the synthetic style flags, metrics read once
// at open, and a cache of black-box widths per glyph.
struct TFreeTypeVectorizer::TFace {
  FT_Face Face = nullptr;
  hb_font_t* Shaper = nullptr;
  std::string Family;  // as fontconfig names it
  bool SyntheticBold = false, SyntheticItalic = false;
  bool Outline = false;
  TFaceMetrics Metrics;
  // Left bearing, black-box width and right bearing in whole pixels; their sum is the glyph's
  // rounded advance.
  struct TWidths {
    int32_t A = 0, B = 0, C = 0;
  };
  std::map<uint32_t, TWidths> Widths;

  // The HarfBuzz font is destroyed before the FreeType face it was made on.
  ~TFace() {
    if (Shaper) hb_font_destroy(Shaper);
    if (Face) FT_Done_Face(Face);
  }

  // The glyph loaded into the face's slot, with any synthetic style.
  bool Load(uint32_t glyph) {
    // Fails on a load error and on any glyph that is not an outline, such as a bitmap.
    if (FT_Load_Glyph(Face, glyph, kLoadFlags) != 0) return false;
    if (Face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    // Emboldening and obliquing change the slot in place, so widths and paths both see the
    // synthesized shape.
    if (SyntheticBold) FT_GlyphSlot_Embolden(Face->glyph);
    if (SyntheticItalic) FT_GlyphSlot_Oblique(Face->glyph);
    return true;
  }

  // Widths are cached per glyph, failures included as all zero. Loading replaces the face's slot,
  // so a caller that needs the slot must Load again afterwards.
  TWidths GlyphWidths(uint32_t glyph) {
    if (auto it = Widths.find(glyph); it != Widths.end()) return it->second;
    TWidths widths;
    if (Load(glyph)) {
      FT_GlyphSlot slot = Face->glyph;
      int32_t advance = RoundToInt(slot->advance.x / kFixed26_6);
      if (slot->outline.n_points > 0) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // A is floored and the right edge ceiled so the black box covers the outline. For example,
        // xMin 3.2 and xMax 40.7 px give A = 3 and B = 38; with an advance of 45, C = 4.
        widths.A = RoundToInt(std::floor(box.xMin / kFixed26_6));
        widths.B = RoundToInt(std::ceil(box.xMax / kFixed26_6)) - widths.A;
        widths.C = advance - widths.A - widths.B;
      } else {
        // A glyph with no points is all advance.
        widths.C = advance;
      }
    }
    Widths.emplace(glyph, widths);
    return widths;
  }

  void ReadMetrics() {
    // Converts font units to pixels of the 96-pixel em: with 2048 units per em, a usWinAscent of
    // 1854 becomes 87. The max guards against a zero units_per_EM.
    const double scale = kVectorizeDpi / std::max<FT_UShort>(1, Face->units_per_EM);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2));
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(Face, FT_SFNT_POST));
    // FreeType marks a face without a real OS/2 table by version 0xFFFF; in that case the face's
    // ascender and descender are used and the strikeout is estimated.
    if (os2 && os2->version != 0xFFFF) {
      Metrics.Ascent = RoundToInt(os2->usWinAscent * scale);
      Metrics.Descent = RoundToInt(os2->usWinDescent * scale);
      Metrics.StrikeoutPosition = static_cast<float>(os2->yStrikeoutPosition * scale);
      Metrics.StrikeoutThickness = static_cast<float>(os2->yStrikeoutSize * scale);
    } else {
      Metrics.Ascent = RoundToInt(Face->ascender * scale);
      // FreeType's descender is negative below the baseline; it is negated so Descent is a
      // positive distance, like usWinDescent.
      Metrics.Descent = RoundToInt(-Face->descender * scale);
      Metrics.StrikeoutPosition = (Metrics.Ascent - Metrics.Descent) / 2.0f;
      Metrics.StrikeoutThickness = Metrics.Descent / 4.0f;
    }
    if (post) {
      Metrics.UnderlinePosition = static_cast<float>(post->underlinePosition * scale);
      Metrics.UnderlineThickness = static_cast<float>(post->underlineThickness * scale);
    } else {
      // Without a post table, the underline sits half a descent below the baseline and is a
      // quarter of the descent thick.
      Metrics.UnderlinePosition = -Metrics.Descent / 2.0f;
      Metrics.UnderlineThickness = Metrics.Descent / 4.0f;
    }
  }
};

// A failure of either library is logged and leaves its handle null; the object still works, but
// every lookup answers null or empty.
TFreeTypeVectorizer::TFreeTypeVectorizer() : fLibrary(std::make_unique<TLibrary>()) {
  if (FT_Init_FreeType(&fLibrary->Ft) != 0) {
    fLibrary->Ft = nullptr;
    LogLine("FreeType could not start: no live texts");
  }
  fLibrary->Config = FcInitLoadConfigAndFonts();
  if (!fLibrary->Config) LogLine("fontconfig could not start: no live texts");
}

TFreeTypeVectorizer::~TFreeTypeVectorizer() {
  // Faces must be freed before FT_Done_FreeType. The two non-owning maps are cleared first, so no
  // pointer outlives the faces that clearing fFacesByFile frees.
  fFacesByKey.clear();
  fSubstitutes.clear();
  fFacesByFile.clear();
  if (fLibrary->Ft) FT_Done_FreeType(fLibrary->Ft);
  if (fLibrary->Config) FcConfigDestroy(fLibrary->Config);
}

namespace {

// Asks fontconfig for the best face of a pattern; the file, face index,
// family, weight, slant and whether it is an outline face.
struct TMatch {
  std::string File, Family;
  int Index = 0, Weight = FC_WEIGHT_REGULAR, Slant = FC_SLANT_ROMAN;
  bool Outline = false;
};

// Whether one of the face's family names is among the families the pattern
// binds strongly: the one asked for and the aliases fontconfig's rules make
// equal to it ("Arial" gives "Liberation Sans"). The weakly bound rest are
// the default faces fontconfig falls back to for any name.
bool NamesAskedFamily(FcPattern* asked, FcPattern* found) {
  FcValue value;
  FcValueBinding binding;
  for (int i = 0; FcPatternGetWithBinding(asked, FC_FAMILY, i, &value, &binding) == FcResultMatch;
       ++i) {
    // Only strongly bound string values count, compared without case; each index loop stops at the
    // first missing value.
    if (binding != FcValueBindingStrong || value.type != FcTypeString) continue;
    FcChar8* family = nullptr;
    for (int j = 0; FcPatternGetString(found, FC_FAMILY, j, &family) == FcResultMatch; ++j)
      if (FcStrCmpIgnoreCase(value.u.s, family) == 0) return true;
  }
  return false;
}

enum class TFamilyNeed : uint8_t { Any, Named };

// Runs fontconfig's substitution and default rules on the pattern in place, then takes the best
// match. The match fields are filled even when the result turns false. It returns false when the
// match has no file, lacks mustHave, or, under Named, carries none of the asked families.
bool MatchPattern(FcConfig* config, FcPattern* pattern, TMatch& match, char32_t mustHave = 0,
                  TFamilyNeed need = TFamilyNeed::Any) {
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(config, pattern, &result);
  if (!found) return false;
  bool ok = false;
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  FcCharSet* charset = nullptr;
  FcBool outline = FcFalse;
  if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
    ok = true;
    match.File = reinterpret_cast<const char*>(file);
    if (FcPatternGetString(found, FC_FAMILY, 0, &family) == FcResultMatch)
      match.Family = reinterpret_cast<const char*>(family);
    FcPatternGetInteger(found, FC_INDEX, 0, &match.Index);
    FcPatternGetInteger(found, FC_WEIGHT, 0, &match.Weight);
    FcPatternGetInteger(found, FC_SLANT, 0, &match.Slant);
    if (FcPatternGetBool(found, FC_OUTLINE, 0, &outline) == FcResultMatch)
      match.Outline = outline == FcTrue;
    // A mustHave of 0 asks for no character.
    if (mustHave && (FcPatternGetCharSet(found, FC_CHARSET, 0, &charset) != FcResultMatch ||
                     !FcCharSetHasChar(charset, mustHave)))
      ok = false;
    // NamesAskedFamily reads the pattern after substitution, once the aliases have been added to
    // it.
    if (need == TFamilyNeed::Named && !NamesAskedFamily(pattern, found)) ok = false;
  }
  FcPatternDestroy(found);
  return ok;
}

// Returns a new pattern that the caller must destroy, asking for bold or regular weight and italic
// or roman slant.
FcPattern* StylePattern(uint8_t style) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddInteger(pattern, FC_WEIGHT, style & kStyleBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, style & kStyleItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  return pattern;
}

}  // namespace

// Under fLock. Faces are shared by file and synthetic style.
static TFreeTypeVectorizer::TFace* OpenFace(
    FT_Library library, std::map<std::string, std::unique_ptr<TFreeTypeVectorizer::TFace>>& faces,
    const TMatch& match, uint8_t style) {
  // Bold is synthesized only when the matched face is lighter than demibold, and italic only when
  // it is roman; a face that is already bold, italic or oblique is used as it is.
  bool bold = (style & kStyleBold) && match.Weight < FC_WEIGHT_DEMIBOLD;
  bool italic = (style & kStyleItalic) && match.Slant == FC_SLANT_ROMAN;
  // For example, "/f.ttf#0b" is index 0 with synthetic bold, so one file with and without
  // synthesis gives two separate faces.
  std::string id =
      match.File + "#" + std::to_string(match.Index) + (bold ? "b" : "") + (italic ? "i" : "");
  if (auto it = faces.find(id); it != faces.end()) return it->second.get();
  auto face = std::make_unique<TFreeTypeVectorizer::TFace>();
  // On failure the unique_ptr frees the partial face and nothing is cached, so a later call tries
  // again.
  if (FT_New_Face(library, match.File.c_str(), match.Index, &face->Face) != 0) {
    face->Face = nullptr;
    return nullptr;
  }
  // One font unit is one pixel of a 72-point face at 96 dpi.
  if (FT_Set_Char_Size(face->Face, 0, static_cast<FT_F26Dot6>(kVectorizePoints * kFixed26_6),
                       static_cast<FT_UInt>(kVectorizeDpi),
                       static_cast<FT_UInt>(kVectorizeDpi)) != 0)
    return nullptr;
  face->Shaper = hb_ft_font_create_referenced(face->Face);
  // The shaper reads glyphs with the same flags as Load, so shaped advances match the unhinted
  // outlines.
  hb_ft_font_set_load_flags(face->Shaper, kLoadFlags);
  face->Family = match.Family;
  face->SyntheticBold = bold;
  face->SyntheticItalic = italic;
  // Outline needs both fontconfig's flag and a scalable FreeType face.
  face->Outline = match.Outline && FT_IS_SCALABLE(face->Face);
  face->ReadMetrics();
  return faces.emplace(id, std::move(face)).first->second.get();
}

// A null result is cached under the key too, so a family the machine lacks costs one fontconfig
// query per key.
TFreeTypeVectorizer::TFace* TFreeTypeVectorizer::FaceFor(std::string_view family, uint8_t style) {
  if (!fLibrary->Ft || !fLibrary->Config) return nullptr;
  style &= kFaceStyles;
  std::string key = MakeFontKey(CutFamily(family), style);
  if (auto it = fFacesByKey.find(key); it != fFacesByKey.end()) return it->second;
  // A family the machine does not have is drawn as "Arial" (a metric-compatible
  // face here), not as fontconfig's default face; characters that face lacks
  // find theirs by coverage.
  TMatch match;
  bool found = false;
  const std::string asked = CutFamily(family);
  // The asked family must be named by the match; the default name then accepts whatever fontconfig
  // gives. If the asked name equals the default, the first pass already accepts any match.
  for (std::string_view name : {std::string_view(asked), kDefaultFontName}) {
    FcPattern* pattern = StylePattern(style);
    std::string named(name);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(named.c_str()));
    found = MatchPattern(fLibrary->Config, pattern, match, 0,
                         name == kDefaultFontName ? TFamilyNeed::Any : TFamilyNeed::Named);
    FcPatternDestroy(pattern);
    if (found) break;
  }
  // A failed OpenFace is cached as null under the key as well.
  TFace* face = found ? OpenFace(fLibrary->Ft, fFacesByFile, match, style) : nullptr;
  fFacesByKey.emplace(key, face);
  return face;
}

// Caches by character and masked style, null results included, so each character is looked up
// once.
TFreeTypeVectorizer::TFace* TFreeTypeVectorizer::SubstituteFor(char32_t character, uint8_t style) {
  style &= kFaceStyles;
  auto id = std::make_pair(character, style);
  if (auto it = fSubstitutes.find(id); it != fSubstitutes.end()) return it->second;
  FcPattern* pattern = StylePattern(style);
  FcCharSet* charset = FcCharSetCreate();
  FcCharSetAddChar(charset, character);
  FcPatternAddCharSet(pattern, FC_CHARSET, charset);
  FcCharSetDestroy(charset);
  // MatchPattern checks coverage again, because fontconfig returns its best face even when none
  // covers the character.
  FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
  TMatch match;
  bool found = MatchPattern(fLibrary->Config, pattern, match, character);
  FcPatternDestroy(pattern);
  TFace* face = found ? OpenFace(fLibrary->Ft, fFacesByFile, match, style) : nullptr;
  // A face that is not an outline is refused here but stays open in fFacesByFile.
  if (face && !face->Outline) face = nullptr;
  // Registers the substitute under its own family key so GetGlyphPath can find it from the glyph's
  // FontKey; emplace keeps any entry already under that key.
  if (face) fFacesByKey.emplace(MakeFontKey(CutFamily(face->Family), style), face);
  fSubstitutes.emplace(id, face);
  return face;
}

std::string TFreeTypeVectorizer::FaceFile(std::string_view family, uint8_t style) {
  std::lock_guard guard(fLock);
  TFace* face = FaceFor(family, style);
  if (!face) return {};
  // The id is the file, '#', the index and the style letters, so the text before the last '#' is
  // the file path.
  for (const auto& [id, owned] : fFacesByFile)
    if (owned.get() == face) return id.substr(0, id.rfind('#'));
  return {};
}

bool TFreeTypeVectorizer::IsOutlineFont(const TFontParams& font) {
  std::lock_guard guard(fLock);
  TFace* face = FaceFor(font.FontName, static_cast<uint8_t>(font.Style));
  return face && face->Outline;
}

TFaceMetrics TFreeTypeVectorizer::GetFontMetrics(const TFontParams& font) {
  std::lock_guard guard(fLock);
  TFace* face = FaceFor(font.FontName, static_cast<uint8_t>(font.Style));
  // Zeroed metrics when no face resolves.
  return face ? face->Metrics : TFaceMetrics{};
}

namespace {

constexpr char32_t kFirstSurrogate = 0xD800, kLastSurrogate = 0xDFFF;
constexpr char32_t kReplacementCharacter = 0xFFFD;
// Supplementary code points become a high and a low surrogate carrying ten bits each.
constexpr char32_t kFirstSupplementary = 0x10000, kLastCodePoint = 0x10FFFF;
constexpr char16_t kHighSurrogate = 0xD800, kLowSurrogate = 0xDC00;
constexpr int kSurrogateBits = 10;

// A stretch of the line in one direction, in UTF-8 bytes.
struct TDirectionalRun {
  size_t Start = 0, Length = 0;
  bool RightToLeft = false;
};

// The line's directional runs in visual order, left to right, by the Unicode
// bidirectional algorithm (ICU's), the paragraph's direction taken from its
// first strong character (left to right when it has none).
std::vector<TDirectionalRun> VisualRuns(std::string_view line) {
  std::u16string units;
  std::vector<size_t> byteOf;  // the byte where each unit's character starts
  for (size_t pos = 0; pos < line.size();) {
    size_t start = pos;
    char32_t c = NextCodePoint(line, pos);
    // Bytes that are not UTF-8 come back as lone surrogates; the shaper reads them as U+FFFD.
    if ((c >= kFirstSurrogate && c <= kLastSurrogate) || c > kLastCodePoint)
      c = kReplacementCharacter;
    // Example: U+1F600 gives v = 0xF600, a high unit of 0xD83D and a low unit of 0xDE00; both
    // units map to the same start byte.
    if (c >= kFirstSupplementary) {
      char32_t v = c - kFirstSupplementary;
      units.push_back(static_cast<char16_t>(kHighSurrogate + (v >> kSurrogateBits)));
      units.push_back(static_cast<char16_t>(kLowSurrogate + (v & ((1u << kSurrogateBits) - 1))));
      byteOf.insert(byteOf.end(), 2, start);
    } else {
      units.push_back(static_cast<char16_t>(c));
      byteOf.push_back(start);
    }
  }
  // A closing entry for the line's end lets a run that ends at the last unit map to a byte end.
  byteOf.push_back(line.size());
  if (units.empty()) return {};
  // Returned when ICU cannot open or analyse the line: the whole line as one left-to-right run.
  const std::vector<TDirectionalRun> whole = {{0, line.size(), false}};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(ubidi_open(), &ubidi_close);
  if (!bidi) return whole;
  ubidi_setPara(bidi.get(), units.data(), static_cast<int32_t>(units.size()), UBIDI_DEFAULT_LTR,
                nullptr, &status);
  int32_t count = ubidi_countRuns(bidi.get(), &status);
  if (U_FAILURE(status) || count <= 0) return whole;
  std::vector<TDirectionalRun> runs;
  for (int32_t i = 0; i < count; ++i) {
    int32_t start = 0, length = 0;
    UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), i, &start, &length);
    if (start < 0 || length <= 0 || static_cast<size_t>(start + length) >= byteOf.size()) continue;
    size_t from = byteOf[static_cast<size_t>(start)];
    size_t to = byteOf[static_cast<size_t>(start + length)];
    runs.push_back({from, to - from, direction == UBIDI_RTL});
  }
  return runs;
}

// Common, inherited and unknown scripts (digits, spaces, punctuation) are neutral: they join a
// neighbouring run rather than splitting it.
bool IsRealScript(hb_script_t script) {
  return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN;
}

}  // namespace

// Glyphs come back in visual order, left to right, with PenX in pixels accumulated over all runs
// from 0; a primary face that does not resolve gives no glyphs.
TTextElement TFreeTypeVectorizer::LayoutLine(const TFontParams& font, std::string_view line) {
  TTextElement element;
  std::lock_guard guard(fLock);
  const uint8_t style = static_cast<uint8_t>(font.Style) & kFaceStyles;
  TFace* primary = FaceFor(font.FontName, style);
  if (!primary) return element;
  // The key under which FaceFor cached primary; glyphs carry it so GetGlyphPath finds the same
  // face.
  const std::string primaryKey = MakeFontKey(CutFamily(font.FontName), style);
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();

  // Within a directional run, runs of characters that one face draws in one
  // script: the requested face where it has the character, else the face
  // fontconfig picks for it; a mark stays with its base's face when that
  // face has it.
  struct TRun {
    size_t Start, Length;
    TFace* Face;
    std::string Key;
    hb_script_t Script;
  };
  auto faceRuns = [&](const TDirectionalRun& directional) {
    std::vector<TRun> runs;
    const size_t end = directional.Start + directional.Length;
    for (size_t pos = directional.Start; pos < end;) {
      size_t start = pos;
      char32_t c = NextCodePoint(line, pos);
      TFace* face = primary;
      std::string key = primaryKey;
      bool mark =
          hb_unicode_general_category(unicode, c) == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK;
      // A nonspacing mark stays with the previous run's face only when that face has a glyph for
      // it; otherwise it is chosen like any other character.
      if (mark && !runs.empty() && FT_Get_Char_Index(runs.back().Face->Face, c) != 0) {
        face = runs.back().Face;
        key = runs.back().Key;
      } else if (c >= 0x20 && FT_Get_Char_Index(primary->Face, c) == 0) {
        if (TFace* substitute = SubstituteFor(c, style)) {
          face = substitute;
          key = MakeFontKey(CutFamily(substitute->Family), style);
        }
      }
      hb_script_t script = hb_unicode_script(unicode, c);
      // Extends the last run when face and key match and the scripts agree or either is neutral,
      // so "Ab 1" stays one Latin run. A neutral run takes the first real script that joins it.
      if (!runs.empty() && runs.back().Face == face && runs.back().Key == key &&
          (!IsRealScript(script) || !IsRealScript(runs.back().Script) ||
           script == runs.back().Script)) {
        runs.back().Length += pos - start;
        if (!IsRealScript(runs.back().Script)) runs.back().Script = script;
      } else {
        runs.push_back({start, pos - start, face, key, script});
      }
    }
    // Right to left, the runs stand in the reverse of their logical order.
    if (directional.RightToLeft) std::reverse(runs.begin(), runs.end());
    return runs;
  };

  int64_t pen = 0;
  std::unique_ptr<hb_buffer_t, void (*)(hb_buffer_t*)> buffer(hb_buffer_create(),
                                                              &hb_buffer_destroy);
  for (const TDirectionalRun& directional : VisualRuns(line)) {
    for (const TRun& run : faceRuns(directional)) {
      hb_buffer_clear_contents(buffer.get());
      // The whole line is given as context with only the run as the item, so shaping at a run's
      // edges sees the neighbouring text.
      hb_buffer_add_utf8(buffer.get(), line.data(), static_cast<int>(line.size()),
                         static_cast<unsigned>(run.Start), static_cast<int>(run.Length));
      hb_buffer_set_direction(buffer.get(),
                              directional.RightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
      // Neutral runs are left to hb_buffer_guess_segment_properties, which also fills in anything
      // else unset.
      if (IsRealScript(run.Script)) hb_buffer_set_script(buffer.get(), run.Script);
      hb_buffer_guess_segment_properties(buffer.get());
      hb_shape(run.Face->Shaper, buffer.get(), nullptr, 0);
      // In visual order whatever the direction.
      unsigned count = 0;
      hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
      hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
      // Emboldening widens every glyph by the same amount.
      int32_t extra = 0;
      // A twenty-fourth of the em, in 26.6 and then in pixels: a 96-pixel em is 6144 in 26.6, over
      // 24 is 256, and over 64 is 4 pixels per glyph.
      if (run.Face->SyntheticBold)
        extra = RoundToInt(
            FT_MulFix(run.Face->Face->units_per_EM, run.Face->Face->size->metrics.y_scale) / 24 /
            kFixed26_6);
      for (unsigned i = 0; i < count; ++i) {
        // Glyph indices too large for GlyphIndex's 16 bits are dropped.
        if (infos[i].codepoint > std::numeric_limits<uint16_t>::max()) continue;
        TGlyphInfo glyph;
        glyph.FontKey = run.Key;
        glyph.GlyphIndex = static_cast<uint16_t>(infos[i].codepoint);
        glyph.Size = kVectorizePoints;
        // Widths come from the loaded, possibly emboldened outline, so Advance is the glyph's own
        // rounded advance, while the pen moves by the shaper's advance plus the bold extra.
        TFace::TWidths widths = run.Face->GlyphWidths(infos[i].codepoint);
        glyph.A = widths.A;
        glyph.B = widths.B;
        glyph.C = widths.C;
        glyph.Advance = widths.A + widths.B + widths.C;
        glyph.Ascent = run.Face->Metrics.Ascent;
        glyph.Descent = run.Face->Metrics.Descent;
        // Where the font attaches the glyph: the shaper's offsets from the pen
        // (marks over their base), its y growing upwards and ours downwards.
        glyph.PenX = static_cast<int32_t>(std::clamp<int64_t>(
            pen + RoundToInt(positions[i].x_offset / kFixed26_6),
            std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        glyph.OffsetY = static_cast<float>(-positions[i].y_offset / kFixed26_6);
        // pen is 64-bit so a long line cannot overflow it; PenX is clamped into the int32 range.
        pen += RoundToInt(positions[i].x_advance / kFixed26_6) + extra;
        element.Glyphs.push_back(std::move(glyph));
      }
    }
  }
  return element;
}

// Finds the face by the glyph's FontKey, opening it from the key's family and style when the key
// is unknown here; the glyph is loaded again because the slot may hold another one.
TPath TFreeTypeVectorizer::GetGlyphPath(const TGlyphInfo& glyph) {
  std::lock_guard guard(fLock);
  TFace* face = nullptr;
  if (auto it = fFacesByKey.find(glyph.FontKey); it != fFacesByKey.end()) {
    face = it->second;
  } else {
    TFontKeyParts parts = ParseFontKey(glyph.FontKey);
    face = FaceFor(parts.Family, parts.Style);
  }
  if (!face || !face->Load(glyph.GlyphIndex)) return {};
  FT_Outline_Funcs funcs{};
  funcs.move_to = &TDecomposer::MoveTo;
  funcs.line_to = &TDecomposer::LineTo;
  funcs.conic_to = &TDecomposer::ConicTo;
  funcs.cubic_to = &TDecomposer::CubicTo;
  TDecomposer decomposer;
  if (FT_Outline_Decompose(&face->Face->glyph->outline, &funcs, &decomposer) != 0) return {};
  // Paths are made at 72 points; any other Size scales both axes, so 36 points halves every
  // coordinate.
  if (glyph.Size > 0 && glyph.Size != kVectorizePoints) {
    float factor = glyph.Size / static_cast<float>(kVectorizePoints);
    for (TPathPoint& p : decomposer.Path) {
      p.X *= factor;
      p.Y *= factor;
    }
  }
  FitIntoBlackBox(decomposer.Path, glyph.A, glyph.B);
  return std::move(decomposer.Path);
}

// A function-local static shared by the whole process, built on first use; C++ makes that first
// construction thread-safe.
TVectorizer& PlatformVectorizer() {
  static TFreeTypeVectorizer vectorizer;
  return vectorizer;
}

}  // namespace viv
