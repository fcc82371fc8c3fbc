// no_memory_shim.cpp - an LD_PRELOAD library for the tests: calloc fails for one size.
//
// ZQK_NO_MEMORY gives the size in bytes (count x size) whose allocation fails.
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_calloc(std::size_t count, std::size_t size);

// Straight to the C library: looking up the next calloc could itself allocate.
extern "C" void* calloc(std::size_t count, std::size_t size) {
  const char* refused = std::getenv("ZQK_NO_MEMORY");
  if (refused != nullptr && count * size == std::strtoull(refused, nullptr, 10)) return nullptr;
  return __libc_calloc(count, size);
}
