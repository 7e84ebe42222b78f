#pragma once
// One loaded sound: its asset name, its length and, when the mixer could decode it, its samples
// in the mixer's output format, or else, for a long compressed sound, its file to be decoded
// when it plays. Immutable once made, so it may be shared between threads.
#include <cstdint>
#include <string>
#include <vector>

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
  // A compressed file kept as it is, its length read from the file's own structure. Each
  // playback decodes it (see Audio): a 40 s stereo loop is some 300 KB like this and 7 MB as
  // samples, and it costs nothing to load.
  Sound(std::string name, int64_t lengthMs, std::vector<uint8_t> encoded);
  ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  const std::string& name() const { return name_; }
  int64_t lengthMs() const { return lengthMs_; }
  bool isDecoded() const { return chunk_ != nullptr; }
  Mix_Chunk* chunk() const { return chunk_; }
  const Format& format() const { return format_; }
  // True for a sound decoded when it plays; encoded() is then its file.
  bool isEncoded() const { return !encoded_.empty(); }
  const std::vector<uint8_t>& encoded() const { return encoded_; }

 private:
  std::string name_;
  Mix_Chunk* chunk_ = nullptr;  // owned; null when only the length is known
  Format format_;
  int64_t lengthMs_ = 0;
  std::vector<uint8_t> encoded_;
};

}  // namespace fw
