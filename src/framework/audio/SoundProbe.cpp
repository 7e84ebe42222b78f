/*
 * Works out how long an encoded sound plays by walking its bytes. lengthMs lets detect pick the
 * format from the leading bytes, then hands the buffer to the reader for that format. Each reader
 * arrives at a count of samples and a rate, which samplesToMs turns into milliseconds. A failure
 * comes back as an empty optional, with the reason in *error if the caller passed one. Nothing is
 * kept between calls.
 */
#include "framework/audio/SoundProbe.h"

#include <SDL.h>

#include <cstring>

namespace fw::soundprobe {
namespace {

// Built byte by byte, so p needs no alignment and the host's byte order does not matter. The top
// byte is widened first: as a promoted int, 0x80 or more shifted by 24 would not fit. The caller
// vouches for four readable bytes.
uint32_t le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
uint64_t le64(const uint8_t* p) {
  return le32(p) | uint64_t(le32(p + 4)) << 32;
}

bool fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

// Rounds to the nearest millisecond by adding half the divisor: 111 samples at 44100 Hz give
// (111000 + 22050) / 44100 = 3, where plain division gives 2. The rate must not be zero; the
// callers check it first.
int64_t samplesToMs(int64_t samples, int64_t rate) {
  return (samples * 1000 + rate / 2) / rate;
}

std::optional<int64_t> wavLength(const uint8_t* data, size_t size, std::string* error) {
  SDL_AudioSpec spec;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  // The 1 makes SDL close rw itself, on failure as well, so it must not be closed here.
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) {
    if (error) *error = SDL_GetError();
    return std::nullopt;
  }
  SDL_FreeWAV(buffer);
  // 16-bit stereo makes 16 / 8 * 2 = 4 bytes a frame, so 176400 bytes at 44100 Hz are 44100
  // frames, or 1000 ms. The check below keeps both divisions away from zero.
  int64_t frameBytes = int64_t(SDL_AUDIO_BITSIZE(spec.format)) / 8 * spec.channels;
  if (frameBytes <= 0 || spec.freq <= 0) {
    fail(error, "WAV without a usable sample format");
    return std::nullopt;
  }
  return samplesToMs(length / frameBytes, spec.freq);
}

// Ogg pages: "OggS", version, flags, granule (64 bit), serial, sequence, crc, segment table.
std::optional<int64_t> oggLength(const uint8_t* data, size_t size, std::string* error) {
  size_t pos = 0;
  uint32_t serial = 0;
  int64_t rate = 0;
  int64_t preSkip = 0;
  int64_t lastGranule = -1;
  // 27 bytes is the fixed part of a page header; its last byte counts the segment sizes that
  // follow. Each size is checked against the buffer before it is used, and a page that does not
  // fit ends the loop with pos short of size, which is reported as an error below.
  while (pos + 27 <= size && std::memcmp(data + pos, "OggS", 4) == 0) {
    const uint8_t* page = data + pos;
    size_t segments = page[26];
    if (pos + 27 + segments > size) break;
    size_t bodySize = 0;
    // The body is the sum of the segment sizes: 255, 255 and 10 make 520 bytes.
    for (size_t i = 0; i < segments; ++i) bodySize += page[27 + i];
    const uint8_t* body = page + 27 + segments;
    if (pos + 27 + segments + bodySize > size) break;
    if (pos == 0) {
      // The first page settles which logical stream is measured. Pages with another serial are
      // stepped over without touching the granule.
      serial = le32(page + 14);
      if (bodySize >= 16 && body[0] == 1 && std::memcmp(body + 1, "vorbis", 6) == 0) {
        rate = le32(body + 12);
      } else if (bodySize >= 19 && std::memcmp(body, "OpusHead", 8) == 0) {
        rate = 48000;  // Opus granules always count at 48 kHz
        // Opus granules include these lead-in samples, which are not played: a last granule of
        // 48312 with a pre-skip of 312 leaves 48000 samples, or 1000 ms.
        preSkip = body[10] | body[11] << 8;
      } else {
        fail(error, "Ogg stream is neither Vorbis nor Opus");
        return std::nullopt;
      }
    } else if (le32(page + 14) == serial) {
      auto granule = static_cast<int64_t>(le64(page + 6));
      if (granule >= 0) lastGranule = granule;  // -1: no packet ends on this page
    }
    pos += 27 + segments + bodySize;
  }
  if (pos != size) {
    fail(error, "Ogg stream cut off or followed by junk");  // the decoder refuses these too
    return std::nullopt;
  }
  // A Vorbis header that names 0 Hz ends here too, before samplesToMs could divide by it.
  if (rate <= 0) {
    fail(error, "no Ogg Vorbis or Opus header");
    return std::nullopt;
  }
  if (lastGranule < 0) {
    fail(error, "Ogg stream without audio pages");
    return std::nullopt;
  }
  return samplesToMs(lastGranule > preSkip ? lastGranule - preSkip : 0, rate);
}

struct Mp3Frame {
  int version = 0;  // 1, 2, or 25 for MPEG 2.5
  int layer = 0;
  int64_t sampleRate = 0;
  int64_t samples = 0;  // per frame
  size_t bytes = 0;
  bool mono = false;
};

// Reads four bytes without a size check, so callers make sure of pos + 4 <= size. A zero from the
// version or layer table marks a reserved bit pattern and rejects the header.
std::optional<Mp3Frame> parseMp3Header(const uint8_t* p) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return std::nullopt;
  static const int kVersion[4] = {25, 0, 2, 1};
  static const int kLayer[4] = {0, 3, 2, 1};
  static const int kRate[3] = {44100, 48000, 32000};
  static const int kKbps[5][16] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},  // V1 L1
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // V1 L2
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // V1 L3
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},     // V2 L1
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},          // V2 L2, L3
  };
  Mp3Frame f;
  f.version = kVersion[(p[1] >> 3) & 3];
  f.layer = kLayer[(p[1] >> 1) & 3];
  int bitrateIndex = p[2] >> 4;
  int rateIndex = (p[2] >> 2) & 3;
  if (!f.version || !f.layer || rateIndex == 3 || bitrateIndex == 0 || bitrateIndex == 15) {
    return std::nullopt;  // free-format streams are too rare to be worth guessing
  }
  // MPEG 2 halves the base rate and MPEG 2.5 quarters it: 44100 becomes 22050 or 11025.
  f.sampleRate = kRate[rateIndex] / (f.version == 1 ? 1 : f.version == 2 ? 2 : 4);
  int64_t bitrate =
      1000 * kKbps[f.version == 1 ? f.layer - 1 : (f.layer == 1 ? 3 : 4)][bitrateIndex];
  int padding = (p[2] >> 1) & 1;
  f.mono = (p[3] >> 6) == 3;
  if (f.layer == 1) {
    f.samples = 384;
    f.bytes = static_cast<size_t>((12 * bitrate / f.sampleRate + padding) * 4);
  } else {
    f.samples = (f.layer == 3 && f.version != 1) ? 576 : 1152;
    // Layer III of MPEG 1 at 128 kbps and 44100 Hz: 1152 / 8 * 128000 / 44100 = 417 bytes, or 418
    // with padding. The remainder must be dropped, or the walk would miss the next header.
    f.bytes = static_cast<size_t>(f.samples / 8 * bitrate / f.sampleRate + padding);
  }
  return f;
}

// The encoder delay and padding (in samples) from a Xing/Info frame's LAME extension; true when
// the frame is such a header frame (it carries no audio).
bool readInfoFrame(const uint8_t* frame, const Mp3Frame& f, int64_t* trim) {
  // The tag sits behind the 4-byte header and the side information, whose size depends on version
  // and channels: offset 36 for MPEG 1 stereo.
  size_t sideInfo = f.version == 1 ? (f.mono ? 17 : 32) : (f.mono ? 9 : 17);
  size_t at = 4 + sideInfo;
  if (at + 8 > f.bytes) return false;
  const uint8_t* tag = frame + at;
  if (std::memcmp(tag, "Xing", 4) != 0 && std::memcmp(tag, "Info", 4) != 0) return false;
  uint32_t flags = be32(tag + 4);
  // Each flag announces an optional field in front of the extension; with all four set it starts 8
  // + 4 + 4 + 100 + 4 = 120 bytes after the tag.
  size_t ext =
      8 + (flags & 1 ? 4 : 0) + (flags & 2 ? 4 : 0) + (flags & 4 ? 100 : 0) + (flags & 8 ? 4 : 0);
  if (at + ext + 24 <= f.bytes) {
    const uint8_t* lame = tag + ext;
    bool known = std::memcmp(lame, "LAME", 4) == 0 || std::memcmp(lame, "Lavf", 4) == 0 ||
                 std::memcmp(lame, "Lavc", 4) == 0;
    if (known && (flags & 1)) {  // decoders trim only when the frame count is given too
      // Two 12-bit numbers share three bytes: 0x24 0x04 0x50 is a delay of 0x240 = 576 and a
      // padding of 0x450 = 1104, so 1680 samples are trimmed.
      int64_t delay = lame[21] << 4 | lame[22] >> 4;
      int64_t padding = (lame[22] & 0x0F) << 8 | lame[23];
      *trim = delay + padding;
    }
  }
  return true;
}

std::optional<int64_t> mp3Length(const uint8_t* data, size_t size, std::string* error) {
  size_t pos = 0;
  if (size >= 10 && std::memcmp(data, "ID3", 3) == 0) {
    // ID3 sizes carry seven bits a byte: 0, 0, 2, 1 means 2 * 128 + 1 = 257. The size leaves out
    // the 10-byte header and the optional footer. A tag claiming more than the file holds puts pos
    // past the end, and no frame is found.
    size_t tagSize =
        (data[6] & 0x7F) << 21 | (data[7] & 0x7F) << 14 | (data[8] & 0x7F) << 7 | (data[9] & 0x7F);
    pos = 10 + tagSize + ((data[5] & 0x10) ? 10 : 0);
  }
  // The first frame is the first header followed by another header (or the end): a lone 0xFFE
  // pattern inside junk must not count as the start of the audio.
  std::optional<Mp3Frame> first;
  // The search gives up 64 KiB after the tag.
  for (size_t scanEnd = std::min(size, pos + 65536); pos + 4 <= scanEnd; ++pos) {
    first = parseMp3Header(data + pos);
    if (!first) continue;
    size_t next = pos + first->bytes;
    if (next == size || (next + 4 <= size && parseMp3Header(data + next))) break;
    first.reset();
  }
  if (!first) {
    fail(error, "no MPEG audio frames");
    return std::nullopt;
  }
  int64_t samples = 0;
  int64_t trim = 0;
  bool atFirst = true;
  while (pos + 4 <= size) {
    auto frame = parseMp3Header(data + pos);
    // The bitrate may differ from frame to frame, so each header gives its own length; only rate
    // and layer must match the first.
    if (!frame || frame->sampleRate != first->sampleRate || frame->layer != first->layer ||
        pos + frame->bytes > size) {
      break;  // a trailing tag, or a truncated file: the decoder stops here as well
    }
    // Only the first frame can be the header frame; it is left out of the count but still stepped
    // over.
    if (!(atFirst && readInfoFrame(data + pos, *frame, &trim))) samples += frame->samples;
    atFirst = false;
    pos += frame->bytes;
  }
  if (samples <= 0) {
    fail(error, "no MPEG audio frames");
    return std::nullopt;
  }
  return samplesToMs(samples > trim ? samples - trim : 0, first->sampleRate);
}

}  // namespace

Format detect(const uint8_t* data, size_t size) {
  if (!data) return Format::Unknown;
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0) {
    return Format::Wav;
  }
  if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return Format::Ogg;
  if (size >= 3 && std::memcmp(data, "ID3", 3) == 0) return Format::Mp3;
  // One plausible header is enough here; mp3Length is stricter and wants a second one behind it,
  // or the end of the data.
  if (size >= 4 && parseMp3Header(data)) return Format::Mp3;
  return Format::Unknown;
}

const char* toString(Format format) {
  switch (format) {
    case Format::Wav:
      return "WAV";
    case Format::Ogg:
      return "OGG";
    case Format::Mp3:
      return "MP3";
    case Format::Unknown:
      return "unknown";
  }
  return "?";
}

std::optional<int64_t> lengthMs(const uint8_t* data, size_t size, std::string* error) {
  switch (detect(data, size)) {
    case Format::Wav:
      return wavLength(data, size, error);
    case Format::Ogg:
      return oggLength(data, size, error);
    case Format::Mp3:
      return mp3Length(data, size, error);
    case Format::Unknown:
      break;
  }
  fail(error, "not a WAV, OGG or MP3 sound");
  return std::nullopt;
}

}  // namespace fw::soundprobe
