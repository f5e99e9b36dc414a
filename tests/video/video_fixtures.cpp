/*
 * Finds the video fixtures in the VIV_TEST_FIXTURES folder, reads them whole or opens them as
 * streams, and reads the luma at a container's centre.
 */
#include "video_fixtures.h"

#include <fstream>
#include <sstream>

namespace viv::test {

std::string VideoFixturePath(const std::string& name) {
  return std::string(VIV_TEST_FIXTURES) + "/" + name;
}

std::string VideoFixtureBytes(const std::string& name) {
  // Read in binary mode so the bytes are taken as they are; a file that does not open leaves the
  // string empty.
  std::ifstream file(VideoFixturePath(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TRef<TStream> OpenVideoFixture(const std::string& name) {
  return TFileStream::Open(VideoFixturePath(name), TFileMode::Read);
}

int CentreLuma(const TYUVImage& image) {
  // Rows lie Pitch bytes apart, so a 64 x 48 counter frame is read at row 24 times the pitch plus
  // column 32.
  return image.Plane(kPlaneY)[image.Pitch(kPlaneY) * static_cast<size_t>(image.Height() / 2) +
                              static_cast<size_t>(image.Width() / 2)];
}

}  // namespace viv::test
