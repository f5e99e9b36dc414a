/*
 * Packs triangles into a byte array in the device vertex layout and draws them as one triangle
 * list through a single vertex list that is reused. AddTriangle flushes first when the texture set
 * differs or when kTriangles are gathered. The blend mode is chosen only at Flush, from the
 * textures, the premultiplied flag and whether any colour had alpha below 255.
 */
#include "render/device/vertex_batcher.h"

#include <algorithm>
#include <cstring>

namespace viv {

TBlendMode ChooseBlendMode(std::span<const TBatchTexture> textures, bool batchPremultiplied,
                           bool colourHasAlpha) {
  if (textures.empty()) return TBlendMode::Untextured;
  bool premultiplied =
      batchPremultiplied || std::any_of(textures.begin(), textures.end(),
                                        [](const TBatchTexture& t) { return t.Premultiplied; });
  if (premultiplied) return TBlendMode::Premultiplied;
  // Only a lone texture blends by alpha. Several textures with none premultiplied draw opaque,
  // even when one of them has alpha.
  if (textures.size() == 1 && (colourHasAlpha || textures[0].HasAlpha)) return TBlendMode::Alpha;
  return TBlendMode::Opaque;
}

uint32_t PremultiplyColour(uint32_t colour) {
  uint32_t alpha = colour >> 24;
  uint32_t out = colour & 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t channel = (colour >> shift) & 0xFF;
    // Rounds to nearest. For 0x80FF4000 the alpha is 128, red gives (255 × 128 + 127) / 255 = 128
    // and green 64 gives 32, so the result is 0x80802000. Alpha itself is kept.
    out |= ((channel * alpha + 127) / 255) << shift;
  }
  return out;
}

bool TVertexBuffer::SetPremultiplied(T3DRenderer& renderer, bool premultiplied) {
  if (premultiplied == fPremultiplied) return true;
  // The flag applies to the whole batch at Flush, so triangles gathered under the old flag are
  // drawn first.
  bool ok = Flush(renderer);
  fPremultiplied = premultiplied;
  return ok;
}

bool TVertexBuffer::AddTriangle(T3DRenderer& renderer, const TScreenVertex (&vertices)[3],
                                std::span<const TBatchTexture> textures) {
  size_t count = std::min<size_t>(textures.size(), kMaxTextureStages);
  std::span<const TBatchTexture> used = textures.first(count);
  bool ok = true;
  // The comparison covers the texture pointer and both flags. A failed flush still empties the
  // batch, and the triangle is then added to the new one.
  if (fTriangles == kTriangles ||
      !std::equal(used.begin(), used.end(), fTextures.begin(), fTextures.end()))
    ok = Flush(renderer);
  if (fTriangles == 0) fTextures.assign(used.begin(), used.end());

  TVertexFormat format{kVertexDiffuse, static_cast<int32_t>(count), TPrimitive::TriangleList};
  size_t stride = format.Stride();
  // Only the first texture's flag decides premultiplying, while fColourHasAlpha tests the colour
  // as it was given.
  bool premultiplyColours = count > 0 && used[0].Premultiplied;
  for (const TScreenVertex& v : vertices) {
    size_t at = fVertices.size();
    fVertices.resize(at + stride);
    uint8_t* out = fVertices.data() + at;
    float position[3] = {v.X, v.Y, v.Z};
    std::memcpy(out, position, sizeof position);
    uint32_t colour = premultiplyColours ? PremultiplyColour(v.Colour) : v.Colour;
    if ((v.Colour >> 24) < 255) fColourHasAlpha = true;
    std::memcpy(out + format.DiffuseOffset(), &colour, 4);
    for (size_t i = 0; i < count; ++i) {
      float pair[2] = {v.Tex[i].X, v.Tex[i].Y};
      std::memcpy(out + format.TextureOffset(static_cast<int32_t>(i)), pair, sizeof pair);
    }
  }
  ++fTriangles;
  return ok;
}

bool TVertexBuffer::Flush(T3DRenderer& renderer) {
  if (fTriangles == 0) return true;
  TVertexFormat format{kVertexDiffuse, static_cast<int32_t>(fTextures.size()),
                       TPrimitive::TriangleList};
  int32_t vertices = 3 * fTriangles;
  bool ok = true;
  // Made once with room for 3 × 1024 = 3072 vertices and kept until DropBackend. Its format is set
  // again at each flush because the texture count can change.
  if (!fList) fList = renderer.CreateVertexList(3 * kTriangles, format);
  if (!fList) {
    ok = false;
  } else {
    // Setting the format starts the list afresh, so it draws only this batch.
    fList->SetFormat(format);
    std::vector<TBaseTexture*> textures;
    for (const TBatchTexture& t : fTextures) textures.push_back(t.Texture);
    ok = fList->Write(0, fVertices.data(), vertices) &&
         renderer.DrawVertexList(*fList, textures.data(), static_cast<int32_t>(textures.size()),
                                 ChooseBlendMode(fTextures, fPremultiplied, fColourHasAlpha));
    // Counted even when writing or drawing failed.
    ++fBatches;
  }
  fVertices.clear();
  fTriangles = 0;
  fColourHasAlpha = false;
  return ok;
}

}  // namespace viv
