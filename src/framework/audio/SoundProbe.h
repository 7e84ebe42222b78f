#pragma once
// Reads a sound file's format and length from its own structure, without an audio device. Used
// when the mixer cannot decode (no device at all): WAV is decoded by SDL itself, so its length is
// exact; OGG (Vorbis, Opus) takes the last page's granule position, which is the exact sample
// count; MP3 counts the frames and subtracts the encoder delay and padding named in a LAME/Info
// header, as a gapless decoder does (SDL_mixer's mpg123 path comes out within one frame of it).
// Pure functions, safe on any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace fw::soundprobe {

enum class Format { Unknown, Wav, Ogg, Mp3 };

Format detect(const uint8_t* data, size_t size);
const char* toString(Format format);
// Empty when the data is no sound of a known format; *error then says why.
std::optional<int64_t> lengthMs(const uint8_t* data, size_t size, std::string* error = nullptr);

}  // namespace fw::soundprobe
