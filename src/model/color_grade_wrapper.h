// The colour lookup of one keyframe of an object: its filter chain, started
// from the picture's colour conversion table (or the identity). The drawer
// keeps the lookup texture made from it here and makes it again when the
// chain, the table or the kind of texture needed changes.
#pragma once

#include <string>
#include <vector>

#include "base/ref_object.h"
#include "image/bitmap.h"
#include "model/object_filter.h"

namespace viv {

class TColorGradeWrapper : public TRefObject {
 public:
  // Takes the keyframe's chain and the picture's table; marks the wrapper
  // changed when they are not those it holds (a filter's changed flag counts).
  void Update(const TFilterChain& chain, TRef<TBitmap> iccTable);

  const TFilterChain& Chain() const { return fChain; }
  TBitmap* IccTable() const { return fIccTable.Get(); }
  // The table kind the chain needs (kLutKindNone without enabled filters).
  int ChainKind() const { return fKind; }
  // The table to start from, in the grid layout: the ICC table, or empty for
  // the identity.
  std::vector<uint32_t> GridBase() const;

  // The drawer's: the texture, the kind it was made for, and whether it must
  // be made again.
  TRef<TRefObject> Texture;
  int TextureKind = kLutKindNone;
  bool Changed = true;

 private:
  std::string fKey;
  TFilterChain fChain;
  TRef<TBitmap> fIccTable;
  int fKind = kLutKindNone;
};

// How an object's picture is graded now: through the lower and upper
// keyframes' lookups mixed by the colour group's fraction.
struct TObjectGrade {
  int Kind = kLutKindNone;  // kLutKindGrid, kLutKindChannels or none
  TColorGradeWrapper* Lower = nullptr;
  TColorGradeWrapper* Upper = nullptr;
  float Fraction = 0;
};

}  // namespace viv
