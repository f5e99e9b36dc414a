// Straight-alpha compositing of one colour over a pixel, in 8-bit integers.
#pragma once

#include <cstdint>

namespace viv {

// Both 0xAARRGGBB; the source's alpha is the one it is drawn with.
uint32_t CompositeOver(uint32_t source, uint32_t destination);

}  // namespace viv
