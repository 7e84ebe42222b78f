#pragma once
// An Ogg Vorbis file held in memory, read by libvorbisfile through its callbacks: for the whole
// decode of a sound and for its stream alike. Any thread; one File per open decoder.
#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace fw::vorbismemory {

struct File {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
};

inline size_t read(void* out, size_t size, size_t count, void* source) {
  auto* file = static_cast<File*>(source);
  size_t bytes = size * count;
  size_t left = file->size - file->pos;
  if (bytes > left) bytes = left - left % (size ? size : 1);
  std::memcpy(out, file->data + file->pos, bytes);
  file->pos += bytes;
  return size ? bytes / size : 0;
}

inline int seek(void* source, ogg_int64_t offset, int whence) {
  auto* file = static_cast<File*>(source);
  int64_t base = whence == SEEK_SET   ? 0
                 : whence == SEEK_CUR ? static_cast<int64_t>(file->pos)
                                      : static_cast<int64_t>(file->size);
  int64_t to = base + offset;
  if (to < 0 || to > static_cast<int64_t>(file->size)) return -1;
  file->pos = static_cast<size_t>(to);
  return 0;
}

inline long tell(void* source) {
  return static_cast<long>(static_cast<File*>(source)->pos);
}

inline ov_callbacks callbacks() {
  return ov_callbacks{&read, &seek, nullptr, &tell};
}

inline bool isVorbis(const uint8_t* data, size_t size) {
  // The first page of an Ogg Vorbis stream carries the identification header "\x01vorbis".
  if (size < 28 + 7) return false;
  size_t body = 27 + data[26];
  return body + 7 <= size && data[body] == 1 && std::memcmp(data + body + 1, "vorbis", 6) == 0;
}

}  // namespace fw::vorbismemory
