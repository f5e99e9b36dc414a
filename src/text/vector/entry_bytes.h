// Little-endian fields of the stored text entries, read with every count
// checked against the bytes that remain.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/exceptions.h"
#include "base/stream.h"

namespace viv {

class TEntryReader {
 public:
  explicit TEntryReader(std::string_view bytes) : fBytes(bytes) {}
  size_t Remaining() const { return fBytes.size() - fPosition; }

  int32_t Int32() { return static_cast<int32_t>(Unsigned(4)); }
  uint16_t UInt16() { return static_cast<uint16_t>(Unsigned(2)); }
  float Float() {
    uint32_t bits = static_cast<uint32_t>(Unsigned(4));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  // A count of items of at least itemBytes each that must fit in what remains.
  int32_t Count(size_t itemBytes, std::string_view what) {
    int32_t count = Int32();
    if (count < 0 || static_cast<size_t>(count) > Remaining() / itemBytes)
      throw EStreamError(std::string("Incorrect ") + std::string(what) + " count");
    return count;
  }
  // A 32-bit character count and that many UTF-16LE characters, as UTF-8.
  std::string Text(int32_t maxLength);

 private:
  uint64_t Unsigned(size_t size) {
    if (Remaining() < size) throw EStreamError("Unexpected end of text entry");
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
      value |= uint64_t{static_cast<uint8_t>(fBytes[fPosition + i])} << (8 * i);
    fPosition += size;
    return value;
  }
  std::string_view fBytes;
  size_t fPosition = 0;
};

class TEntryWriter {
 public:
  void Int32(int32_t value) { Unsigned(static_cast<uint32_t>(value), 4); }
  void UInt16(uint16_t value) { Unsigned(value, 2); }
  void Float(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Unsigned(bits, 4);
  }
  void Text(std::string_view utf8);
  const std::string& Bytes() const { return fBytes; }

 private:
  void Unsigned(uint32_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) fBytes.push_back(static_cast<char>(value >> (8 * i)));
  }
  std::string fBytes;
};

}  // namespace viv
