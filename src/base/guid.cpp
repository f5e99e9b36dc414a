/*
 * Makes a random GUID as 36 upper-case hex characters in 8-4-4-4-12 groups.
 */
#include "base/guid.h"

#include <sys/random.h>

#include <cstdint>
#include <cstdio>
#include <random>

namespace viv {

std::string NewGuidText() {
  uint8_t b[16];
  // A short or failed getrandom falls back to std::random_device for all 16 bytes, each value cut
  // to its low byte.
  if (getrandom(b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) {
    std::random_device device;
    for (auto& byte : b) byte = static_cast<uint8_t>(device());
  }
  // These set the version-4 and variant bits of a random UUID; the other bits stay random.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

}  // namespace viv
