// The video fixtures (made by fixtures/make_fixtures.sh) and what their
// frames show.
#pragma once

#include <cstdint>
#include <string>

#include "base/stream.h"
#include "video/sources/yuv_image.h"

namespace viv::test {

std::string VideoFixturePath(const std::string& name);
std::string VideoFixtureBytes(const std::string& name);
TRef<TStream> OpenVideoFixture(const std::string& name);

// In the counter videos frame n is flat grey of luma n x 6.
inline constexpr int kCounterLumaStep = 6;
inline constexpr int64_t kCounterFrames = 40;
inline constexpr int32_t kCounterWidth = 64;
inline constexpr int32_t kCounterHeight = 48;
// The luma at the centre of a container's planes.
int CentreLuma(const TYUVImage& image);

}  // namespace viv::test
