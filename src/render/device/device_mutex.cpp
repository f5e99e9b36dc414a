/*
 * Hands out one function-local static mutex, made on first call and shared by all callers.
 */
#include "render/device/device_mutex.h"

namespace viv {

std::recursive_mutex& DeviceMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace viv
