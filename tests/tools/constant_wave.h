// WAVE files of a constant sample, for the tools' sound tests.
#pragma once

#include <cstdint>
#include <string>

namespace viv::test {

inline void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// ms of 44100 Hz stereo 16-bit in which every sample is value.
inline std::string ConstantWave(int16_t value, int ms) {
  const uint32_t bytes = static_cast<uint32_t>(ms) * 441 / 10 * 4;
  std::string w = "RIFF";
  PutLe(w, 36 + bytes, 4);
  w += "WAVEfmt ";
  PutLe(w, 16, 4);
  PutLe(w, 1, 2);
  PutLe(w, 2, 2);
  PutLe(w, 44100, 4);
  PutLe(w, 176400, 4);
  PutLe(w, 4, 2);
  PutLe(w, 16, 2);
  w += "data";
  PutLe(w, bytes, 4);
  for (uint32_t i = 0; i < bytes / 2; ++i) PutLe(w, static_cast<uint16_t>(value), 2);
  return w;
}

}  // namespace viv::test
