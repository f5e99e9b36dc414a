#include "render/device/edge_quads.h"

#include <algorithm>
#include <cmath>

#include "render/device/screen.h"

namespace viv {
namespace {

// Edge e runs from corner e to corner e + 1: top, right, bottom, left.
constexpr uint8_t kEdgeBits[4] = {kEdgeTop, kEdgeRight, kEdgeBottom, kEdgeLeft};
// Half the fringe lies inside the edge, half outside.
constexpr float kInside = -0.5f, kOutside = 0.5f;
// Projected edges shorter than this have no direction to fade across.
constexpr float kMinEdgeLength = 1e-3f;
// Where two edge lines meet at a smaller sine than this, their offset lines
// meet too far away; the corner moves along both normals instead.
constexpr float kMinCornerSine = 0.2f;

TVec3 Position(const TScreenVertex& v) { return {v.X, v.Y, v.Z}; }

uint8_t Channel(uint32_t colour, int shift) {
  return static_cast<uint8_t>((colour >> shift) & 0xFF);
}

class TQuadSplitter {
 public:
  TQuadSplitter(const T3DScreen& screen, const TScreenVertex (&corners)[4])
      : fScreen(screen), fCorners(corners) {
    for (int i = 0; i < 4; ++i) fProjected[i] = screen.Project(Position(corners[i]));
  }

  // The flags whose edges can be faded: those with a projected direction,
  // all of the quad in front of the camera.
  uint8_t Usable(uint8_t flags) {
    const TVec3& camera = fScreen.Camera();
    for (const TScreenVertex& v : fCorners)
      if (camera.Z < 0 && !(v.Z > camera.Z)) return 0;
    TPointF centre{};
    for (const TPointF& p : fProjected) centre.X += p.X / 4, centre.Y += p.Y / 4;
    uint8_t usable = 0;
    for (int e = 0; e < 4; ++e) {
      const TPointF& a = fProjected[e];
      const TPointF& b = fProjected[(e + 1) % 4];
      float dx = b.X - a.X, dy = b.Y - a.Y;
      float length = std::sqrt(dx * dx + dy * dy);
      if (!(length >= kMinEdgeLength)) {
        fNormal[e] = {};
        continue;
      }
      TPointF normal{dy / length, -dx / length};
      // Outward: away from the middle of the quad, whatever its winding.
      float mx = (a.X + b.X) / 2 - centre.X, my = (a.Y + b.Y) / 2 - centre.Y;
      if (normal.X * mx + normal.Y * my < 0) normal = {-normal.X, -normal.Y};
      fNormal[e] = normal;
      if (flags & kEdgeBits[e]) usable |= kEdgeBits[e];
    }
    return usable;
  }

  // Corner i with the line of the edge before it moved out by before pixels
  // and that of the edge after it by after (negative: inwards).
  TScreenVertex At(int i, float before, float after) const {
    if (before == 0 && after == 0) return fCorners[i];
    int previous = (i + 3) % 4;
    TPointF a = fNormal[previous], b = fNormal[i];
    // The offset point X - P solves a . d = before, b . d = after.
    float det = a.X * b.Y - a.Y * b.X;
    TPointF d;
    if (std::fabs(det) >= kMinCornerSine) {
      d = {(before * b.Y - after * a.Y) / det, (a.X * after - b.X * before) / det};
    } else {
      d = {a.X * before + b.X * after, a.Y * before + b.Y * after};
    }
    TPointF screen{fProjected[i].X + d.X, fProjected[i].Y + d.Y};
    return Extrapolated(i, OnPlane(i, screen));
  }

 private:
  // The point of the quad's plane that projects to the screen point, or,
  // where the plane is seen edge on, the one at the corner's depth.
  TVec3 OnPlane(int i, const TPointF& screen) const {
    TVec3 p = Position(fCorners[i]);
    TVec3 normal = Cross(Position(fCorners[(i + 1) % 4]) - p, Position(fCorners[(i + 3) % 4]) - p);
    const TVec3& camera = fScreen.Camera();
    float size = normal.Length();
    if (camera.Z < 0) {
      TVec3 ray = TVec3{screen.X, screen.Y, 0} - camera;
      float along = Dot(normal, ray);
      if (std::fabs(along) > 1e-4f * size * ray.Length())
        return camera + ray * (Dot(normal, p - camera) / along);
    } else if (std::fabs(normal.Z) > 1e-4f * size) {
      // No perspective: the ray runs along z.
      float z = p.Z - (normal.X * (screen.X - p.X) + normal.Y * (screen.Y - p.Y)) / normal.Z;
      return {screen.X, screen.Y, z};
    }
    return fScreen.Unproject(screen, p.Z);
  }

  // The vertex at a point near corner i: colour and texture coordinates
  // carried on from the corner along its two edges.
  TScreenVertex Extrapolated(int i, const TVec3& at) const {
    const TScreenVertex& c = fCorners[i];
    const TScreenVertex& next = fCorners[(i + 1) % 4];
    const TScreenVertex& previous = fCorners[(i + 3) % 4];
    TVec3 u = Position(next) - Position(c), v = Position(previous) - Position(c);
    TVec3 d = at - Position(c);
    float uu = Dot(u, u), uv = Dot(u, v), vv = Dot(v, v);
    float det = uu * vv - uv * uv;
    float s = 0, t = 0;
    if (det > 1e-12f * uu * vv) {
      s = (vv * Dot(u, d) - uv * Dot(v, d)) / det;
      t = (uu * Dot(v, d) - uv * Dot(u, d)) / det;
    }
    TScreenVertex out = c;
    out.X = at.X, out.Y = at.Y, out.Z = at.Z;
    uint32_t colour = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      float base = Channel(c.Colour, shift);
      float value = base + s * (Channel(next.Colour, shift) - base) +
                    t * (Channel(previous.Colour, shift) - base);
      colour |= static_cast<uint32_t>(std::lround(std::clamp(value, 0.0f, 255.0f))) << shift;
    }
    out.Colour = colour;
    for (size_t k = 0; k < out.Tex.size(); ++k) {
      const TPointF& base = c.Tex[k];
      out.Tex[k] = {base.X + s * (next.Tex[k].X - base.X) + t * (previous.Tex[k].X - base.X),
                    base.Y + s * (next.Tex[k].Y - base.Y) + t * (previous.Tex[k].Y - base.Y)};
    }
    return out;
  }

  const T3DScreen& fScreen;
  const TScreenVertex (&fCorners)[4];
  TPointF fProjected[4];
  TPointF fNormal[4];
};

}  // namespace

void SplitEdgeAntialiasedQuad(const T3DScreen& screen, const TScreenVertex (&corners)[4],
                              uint8_t edgeFlags, TEdgeQuadPieces& pieces) {
  pieces.FringeCount = 0;
  TQuadSplitter split(screen, corners);
  uint8_t flags = (edgeFlags & kAllEdges) ? split.Usable(edgeFlags) : 0;
  bool faded[4];
  float inner[4];  // each edge line's offset for the interior
  for (int e = 0; e < 4; ++e) {
    faded[e] = (flags & kEdgeBits[e]) != 0;
    inner[e] = faded[e] ? kInside : 0;
  }
  for (int i = 0; i < 4; ++i) pieces.Interior[i] = split.At(i, inner[(i + 3) % 4], inner[i]);
  for (int e = 0; e < 4; ++e) {
    if (!faded[e]) continue;
    // The strip ends where the neighbouring edges' interior ends, and winds
    // as the quad does: outer line first, along the edge.
    int j = (e + 1) % 4;
    TFringePiece& strip = pieces.Fringe[static_cast<size_t>(pieces.FringeCount++)];
    strip.Corners[0] = split.At(e, inner[(e + 3) % 4], kOutside);
    strip.Corners[1] = split.At(j, kOutside, inner[j]);
    strip.Corners[2] = split.At(j, kInside, inner[j]);
    strip.Corners[3] = split.At(e, inner[(e + 3) % 4], kInside);
    strip.Outer = {true, true, false, false};
  }
  for (int i = 0; i < 4; ++i) {
    int previous = (i + 3) % 4;
    if (!faded[previous] || !faded[i]) continue;
    // The outer corner, then round to the interior's corner and back.
    TFringePiece& square = pieces.Fringe[static_cast<size_t>(pieces.FringeCount++)];
    square.Corners[0] = split.At(i, kOutside, kOutside);
    square.Corners[1] = split.At(i, kInside, kOutside);
    square.Corners[2] = split.At(i, kInside, kInside);
    square.Corners[3] = split.At(i, kOutside, kInside);
    square.Outer = {true, true, false, true};
  }
}

bool DrawEdgeAntialiasedQuad(T3DScreen& screen, const TScreenVertex (&corners)[4],
                             std::span<const TBatchTexture> textures, uint8_t edgeFlags) {
  if ((edgeFlags & kAllEdges) == 0) return screen.DrawQuad(corners, textures);
  TEdgeQuadPieces pieces;
  SplitEdgeAntialiasedQuad(screen, corners, edgeFlags, pieces);
  bool ok = screen.DrawQuad(pieces.Interior, textures);
  for (int k = 0; k < pieces.FringeCount; ++k) {
    TFringePiece& piece = pieces.Fringe[static_cast<size_t>(k)];
    for (int c = 0; c < 4; ++c)
      if (piece.Outer[static_cast<size_t>(c)]) piece.Corners[c].Colour &= 0x00FFFFFF;
    ok = screen.DrawQuad(piece.Corners, textures) && ok;
  }
  return ok;
}

}  // namespace viv
