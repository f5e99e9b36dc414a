/*
 * Turns a base table and a filter chain into a GPU lookup texture: a volume for grid lookups, a
 * single-row 2D texture for curves. The texture is built lazily in GetTexture from Table's
 * filtered copy and cached in fBackend until DropBackend. The next call then rebuilds it from the
 * unchanged base and chain. Early failures cache nothing, so the next call tries again.
 */
#include "render/textures/colour_lookup_texture.h"

#include "render/device/surface_formats.h"

namespace viv {

TColorLookupTexture::TColorLookupTexture(TKind kind, std::vector<uint32_t> base, TFilterChain chain)
    : fKind(kind), fBase(std::move(base)), fChain(std::move(chain)) {
  size_t entries = kind == TKind::Grid ? size_t{kLutGridWidth} * kLutGridHeight
                                       : size_t{kLutCurveWidth} * kLutCurveHeight;
  // A base of the wrong size, an empty one included, is replaced by its kind's identity table.
  if (fBase.size() != entries)
    fBase = kind == TKind::Grid ? MakeIdentityGrid() : MakeIdentityCurve();
}

std::vector<uint32_t> TColorLookupTexture::Table() const {
  // Filtering works on a copy, so fBase stays unfiltered and every rebuild gives the same table.
  std::vector<uint32_t> table = fBase;
  if (fKind == TKind::Grid)
    ApplyChainToLut(fChain, table.data(), kLutGridWidth, kLutGridHeight);
  else
    ApplyChainToLut(fChain, table.data(), kLutCurveWidth, kLutCurveHeight);
  return table;
}

TBaseTexture* TColorLookupTexture::GetTexture(T3DRenderer& renderer) {
  if (fBackend) return fBackend.Get();
  std::vector<uint32_t> table = Table();
  if (fKind == TKind::Grid) {
    // The table's rows run through the slices as the volume's do: row
    // blue x 32 + green, column red.
    TRef<TVolumeTexture> volume =
        renderer.CreateVolumeTexture(kLutGridSize, kLutGridSize, kLutGridSize);
    if (!volume) return nullptr;
    // LockLevel stacks the slices as rows, so each table row goes to the lock row of the same
    // index.
    TSurfaceLock lock = volume->LockLevel(0);
    if (!lock.IsValid()) return nullptr;
    for (int32_t row = 0; row < kLutGridHeight; ++row)
      ArgbRowToSurface(lock.Format, table.data() + static_cast<size_t>(row) * kLutGridWidth,
                       kLutGridWidth, lock.Row(row));
    if (!volume->UnlockLevel(0, lock)) return nullptr;
    fBackend = volume;
  } else {
    TRef<T3DTexture> curve = renderer.CreateTexture(kLutCurveWidth, kLutCurveHeight, 1,
                                                    kManagedTexture, TSurfaceFormat::Argb32);
    if (!curve) return nullptr;
    TRef<T3DSurface> level = curve->GetLevel(0);
    TSurfaceLock lock = level->Lock({}, TLockMode::WriteOnly);
    if (!lock.IsValid()) return nullptr;
    ArgbRowToSurface(lock.Format, table.data(), kLutCurveWidth, lock.Row(0));
    if (!level->Unlock(lock)) return nullptr;
    // The curve has one level, so mip filtering is turned off.
    curve->SetMipFiltering(false);
    fBackend = curve;
  }
  return fBackend.Get();
}

}  // namespace viv
