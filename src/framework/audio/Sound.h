#pragma once
// One loaded sound: its asset name, its length and, when the mixer could decode it, its samples
// in the mixer's output format. Immutable once made, so it may be shared between threads.
#include <cstdint>
#include <string>

struct Mix_Chunk;

namespace fw {

class Sound {
 public:
  // The samples' layout, needed to start playback at an offset.
  struct Format {
    int frequency = 0;
    uint16_t sampleFormat = 0;  // SDL's AUDIO_* value
    int channels = 0;
    int frameBytes() const;
    bool operator==(const Format&) const = default;
  };

  // A sound known only by its length: it plays silently and still ends on time. Also what tests
  // of code that plays sounds use.
  Sound(std::string name, int64_t lengthMs);
  // Takes ownership of a decoded chunk; its length comes from the samples.
  Sound(std::string name, Mix_Chunk* chunk, Format format);
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  const std::string& name() const { return name_; }
  int64_t lengthMs() const { return lengthMs_; }
  bool isDecoded() const { return chunk_ != nullptr; }
  Mix_Chunk* chunk() const { return chunk_; }
  const Format& format() const { return format_; }

 private:
  std::string name_;
  Mix_Chunk* chunk_ = nullptr;  // owned; null when only the length is known
  Format format_;
  int64_t lengthMs_ = 0;
};

}  // namespace fw
