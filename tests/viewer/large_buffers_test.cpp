// The player's heap setting: buffers of a texture tile's size go back to the
// system when freed, even after a larger buffer was freed first (which would
// have raised glibc's mapping threshold above them).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "viewer/startup.h"

namespace viv {
namespace {

constexpr size_t kMegabyte = 1 << 20;

// VmRSS of the process, kB.
long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Keeps the compiler from leaving an allocation out.
void Use(char* buffer) { asm volatile("" : : "r"(buffer) : "memory"); }

TEST(LargeBuffers, GoBackToTheSystemWhenFreed) {
  ReturnLargeBuffersWhenFreed();
  // A render target's worth, freed: glibc alone would keep what follows in its heap.
  {
    auto target = std::make_unique<char[]>(8 * kMegabyte);
    Use(target.get());
  }

  // 64 tiles of 1 MB, every other one freed: such holes could not be given
  // back from inside a heap.
  std::vector<std::unique_ptr<char[]>> tiles;
  for (int i = 0; i < 64; ++i) {
    tiles.push_back(std::make_unique<char[]>(kMegabyte));
    std::memset(tiles.back().get(), 1, kMegabyte);
    Use(tiles.back().get());
  }
  long full = ResidentKb();
  for (size_t i = 0; i < tiles.size(); i += 2) tiles[i].reset();
  long half = ResidentKb();
  ASSERT_GT(full, 0);
#if defined(__SANITIZE_ADDRESS__)
  // The address sanitizer's allocator holds freed memory in its quarantine,
  // whatever glibc is told: only the tiles still held are checked there.
  for (size_t i = 1; i < tiles.size(); i += 2) EXPECT_EQ(tiles[i][kMegabyte - 1], 1);
  (void)half;
#else
  // 32 MB freed: at least 28 MB of it left the process.
  EXPECT_GT(full - half, 28 * 1024) << full << " kB before, " << half << " kB after";
#endif
}

}  // namespace
}  // namespace viv
