// Quads whose chosen edges fade out over about one screen pixel instead of
// stopping hard: the quad gives up half a pixel along each such edge, and a
// strip from there to half a pixel outside fades from the quad's colour to
// nothing, so the edge covers as much as it did and shows no stair steps.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "render/device/vertex_batcher.h"

namespace viv {

class T3DScreen;

// Edge flags.
inline constexpr uint8_t kEdgeLeft = 1;
inline constexpr uint8_t kEdgeTop = 2;
inline constexpr uint8_t kEdgeRight = 4;
inline constexpr uint8_t kEdgeBottom = 8;
inline constexpr uint8_t kAllEdges = kEdgeLeft | kEdgeTop | kEdgeRight | kEdgeBottom;

// A piece of the fringe: a strip along an edge or the square where two
// faded edges meet, corners in the order DrawQuad takes them; Outer marks
// those on the outer line, where the fade reaches nothing.
struct TFringePiece {
  TScreenVertex Corners[4];
  std::array<bool, 4> Outer{};
};

// The quad less its fringe, and the fringe (at most four strips and four
// corner squares). Positions, colours and texture coordinates of the new
// corners follow the quad in 3D, extrapolated past its edges where needed.
struct TEdgeQuadPieces {
  TScreenVertex Interior[4];
  std::array<TFringePiece, 8> Fringe;
  int FringeCount = 0;
};

// Splits a quad (top left, top right, bottom right, bottom left; vertices as
// DrawQuad takes them) for the flagged edges, measured in screen pixels
// through the screen's camera. Edges that project to nothing, or a quad
// reaching behind the camera, get no fringe; with no fringe the interior is
// the quad itself.
void SplitEdgeAntialiasedQuad(const T3DScreen& screen, const TScreenVertex (&corners)[4],
                              uint8_t edgeFlags, TEdgeQuadPieces& pieces);

// Draws the quad with the flagged edges faded through the vertex alpha;
// unflagged edges are drawn exactly as DrawQuad draws them.
bool DrawEdgeAntialiasedQuad(T3DScreen& screen, const TScreenVertex (&corners)[4],
                             std::span<const TBatchTexture> textures, uint8_t edgeFlags);

}  // namespace viv
