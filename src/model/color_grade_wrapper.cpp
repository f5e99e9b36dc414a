/*
 * Keeps a keyframe's filter chain and colour table, and signals through Changed when the drawer
 * must remake its lookup texture. Update builds a key from the table's identity and each filter's
 * id, revision and disabled state. It replaces the stored chain, table and kind only when that key
 * differs or a filter reports a change. GridBase hands out the table's pixels in row order.
 */
#include "model/color_grade_wrapper.h"

#include <cstdint>

#include "base/log.h"

namespace viv {

void TColorGradeWrapper::Update(const TFilterChain& chain, TRef<TBitmap> iccTable) {
  // The table is keyed by its address, not its contents.
  std::string key = iccTable ? "icc:" + std::to_string(reinterpret_cast<uintptr_t>(iccTable.Get()))
                             : std::string("identity");
  bool edited = false;
  for (const auto& filter : chain) {
    key += ";" + filter->Id() + ":" + std::to_string(filter->Revision()) +
           (filter->Disabled() ? ":off" : "");
    if (filter->IsChanged()) {
      edited = true;
      // Flags are cleared while the key is built, even when the key then matches, so each edit
      // causes one rebuild.
      filter->ClearChanged();
    }
  }
  if (key == fKey && !edited) return;
  fKey = std::move(key);
  fChain = chain;
  fIccTable = std::move(iccTable);
  try {
    fKind = ChainLutKind(fChain);
  } catch (const std::exception& error) {
    // A chain that mixes value and colour filters grades nothing.
    LogLine(error.what());
    fChain.clear();
    fKind = kLutKindNone;
  }
  Changed = true;
}

std::vector<uint32_t> TColorGradeWrapper::GridBase() const {
  std::vector<uint32_t> table;
  // A table of any other size is ignored, giving the identity start.
  if (!fIccTable || fIccTable->Width() != kLutGridWidth || fIccTable->Height() != kLutGridHeight)
    return table;
  table.reserve(static_cast<size_t>(kLutGridWidth) * kLutGridHeight);
  for (int32_t y = 0; y < kLutGridHeight; ++y)
    for (int32_t x = 0; x < kLutGridWidth; ++x) table.push_back(fIccTable->Pixel(x, y));
  return table;
}

}  // namespace viv
