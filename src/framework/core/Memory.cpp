/*
 * Reads the process's resident size from /proc and tunes the glibc allocator; elsewhere the two
 * allocator calls compile to nothing.
 */
#include "framework/core/Memory.h"

#include <fstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace fw::memory {

long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:" && status >> value) return value;
    // Drops the rest of the line, so the next key read starts a new one.
    status.ignore(4096, '\n');
  }
  return 0;
}

void keepLargeBlocksApart() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void giveBack() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace fw::memory
