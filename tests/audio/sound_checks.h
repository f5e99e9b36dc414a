// Decoding whole files and measuring what came out, for the decoder tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/decoders/wav_converter.h"

namespace viv::test {

std::string FixturePath(const std::string& name);
// The fixture's media info and its opened converter (none when it fails).
TRef<TWavConverter> OpenFixture(const std::string& name, TMediaInfo* info = nullptr);
// Reads n bytes of output and takes them; real is set to Read's answer.
std::vector<int16_t> Take(TWavConverter& c, size_t bytes, bool* real = nullptr);
// Everything up to the end of data (the padding of the last read cut off).
std::vector<int16_t> DecodeAll(TWavConverter& c);
// Root mean square of channel ch of interleaved samples.
double Rms(const std::vector<int16_t>& s, int channels, int ch);
// Sign changes of channel ch per second.
double ZeroCrossingsPerSecond(const std::vector<int16_t>& s, int channels, int ch, double rate);
// Largest absolute difference of a and b[offset ...] over a's length.
int MaxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t offset);

}  // namespace viv::test
