/*
 * Blends rectangles of 32-bit pictures into a software surface, following the rounding of SDL's
 * own blitters so that pictures drawn either way match. SdlRenderer asks canDrawOnto once per
 * frame; after that blendCopy or copy walks the rectangle row by row. blendRow hands a row to the
 * AVX2 loop, then the SSE2 loop, then the scalar formula, and each starts at the pixel where the
 * one before stopped. Grey pictures have a second path: greyPlaneOf packs them into 16 bits a
 * pixel and blendGreyCopy draws that plane. Nothing here clips or locks, so callers pass
 * rectangles that already lie inside both pictures.
 */
#include "framework/display/SoftwareBlend.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
// This only decides that the AVX2 code is compiled; whether it runs is decided on the machine by
// hasAvx2.
#define VEDRA_BLEND_AVX2 1
#endif

namespace fw::softwareBlend {
namespace {

// a * b / 255 rounded down, for bytes, the way SDL's modulating blitters work it out.
inline uint32_t mulDiv255(uint32_t a, uint32_t b) {
  // The added 1 makes exact multiples come out whole: 255 * 255 gives t = 65026, then (254 +
  // 65026) >> 8 = 255. Without it the result would be 254, and full alpha would darken the
  // picture.
  const uint32_t t = a * b + 1;
  return ((t >> 8) + t) >> 8;
}

// SDL's blitter for an unmodulated picture: each channel s * a / 256 + d * (255 - a) / 256 (the
// alpha channel with 255 for s's factor); a transparent pixel leaves d, an opaque one is s.
inline uint32_t plainPixel(uint32_t s, uint32_t d) {
  // The two early returns are needed for exactness, not just speed. Dividing by 256 turns 255 *
  // 255 into 254, so the general formula would darken the target under a clear pixel and the
  // source in an opaque one.
  const uint32_t a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t factor = shift == 24 ? 255 : a;
    // With alpha 128, a source channel of 200 over 100 gives (200 * 128 >> 8) + (100 * 127 >> 8) =
    // 100 + 49 = 149. The two factors add up to at most 255 in the colours, so a sum stays below
    // 256 and cannot carry into the next channel.
    out |= ((((s >> shift) & 255) * factor >> 8) + (((d >> shift) & 255) * (255 - a) >> 8))
           << shift;
  }
  return out;
}

// SDL's blitter with colour and alpha modulation: s's colour times the modulation, its alpha
// times the modulation's, colour times alpha, then d * (255 - alpha) / 255 added.
inline uint32_t modulatedPixel(uint32_t s, uint32_t d, uint32_t modulation) {
  // Clear and opaque pixels need no special case, unlike in plainPixel: mulDiv255 by 255 returns
  // the other factor unchanged, so alpha 0 leaves the target exactly as it was.
  const uint32_t a = mulDiv255(s >> 24, modulation >> 24);
  uint32_t out = (mulDiv255(255 - a, d >> 24) + a) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    // The order of the two roundings matters: tint first, then alpha. The vector versions round in
    // the same order, so a pixel gets the same value whether it falls in a block or in the tail of
    // a row.
    const uint32_t c = mulDiv255(mulDiv255((s >> shift) & 255, (modulation >> shift) & 255), a);
    out |= (mulDiv255(255 - a, (d >> shift) & 255) + c) << shift;
  }
  return out;
}

#if defined(__SSE2__)
// Both formulas on 16-bit lanes, two pixels per register (B G R A order in memory).
inline __m128i mulDiv255x8(__m128i a, __m128i b) {
  // The lanes hold the products as unsigned 16-bit numbers. The largest sum is 65026 + 254 =
  // 65280, which still fits; the shifts must be logical, as an arithmetic one would take such
  // values for negative.
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(1));
  return _mm_srli_epi16(_mm_add_epi16(_mm_srli_epi16(t, 8), t), 8);
}

// Once bytes are widened to 16 bits, lanes 3 and 7 hold the alphas of the two pixels; each is
// spread over the four lanes of its own pixel.
inline __m128i alphaInEveryLane(__m128i pixels16) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, _MM_SHUFFLE(3, 3, 3, 3)),
                             _MM_SHUFFLE(3, 3, 3, 3));
}

// Blends whole groups of four pixels as plainPixel does and returns how many pixels it handled, a
// multiple of 4. The caller must finish the remaining 0 to 3.
int plainRowSse2(const uint32_t* source, uint32_t* target, int n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  // The arguments run from the highest lane down, so the mask covers lanes 7 and 3, the alpha
  // lanes.
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i opaque = _mm_set1_epi32(255);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
    const __m128i a32 = _mm_srli_epi32(s, 24);
    const __m128i skip = _mm_cmpeq_epi32(a32, zero);
    // The formula is worked out for all four pixels, then clear and opaque ones are replaced
    // through these masks, standing in for the early returns of plainPixel.
    const __m128i take = _mm_cmpeq_epi32(a32, opaque);
    if (_mm_movemask_epi8(skip) == 0xFFFF) continue;  // four clear pixels: the common case
    __m128i out[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i s16 = half ? _mm_unpackhi_epi8(s, zero) : _mm_unpacklo_epi8(s, zero);
      const __m128i d16 = half ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
      const __m128i a16 = alphaInEveryLane(s16);
      const __m128i factor =
          _mm_or_si128(_mm_andnot_si128(alphaLanes, a16), _mm_and_si128(alphaLanes, full));
      out[half] = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s16, factor), 8),
                                _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(full, a16)), 8));
    }
    __m128i blended = _mm_packus_epi16(out[0], out[1]);
    // Each mask is all ones or all zeros over a whole pixel: skip picks the old target, take picks
    // the source, and the blended value stays where neither is set.
    blended = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(skip, take), blended),
                           _mm_or_si128(_mm_and_si128(skip, d), _mm_and_si128(take, s)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), blended);
  }
  return i;
}

// The four-pixel form of modulatedPixel, returning the number of pixels handled. It has no masks
// for clear or opaque pixels because this formula is exact for both.
int modulatedRowSse2(const uint32_t* source, uint32_t* target, int n, uint32_t modulation) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  // Widening the low half of the repeated modulation gives two copies of it, one for each pixel in
  // a register.
  const __m128i mod = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(modulation)), zero);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
    __m128i out[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i s16 = half ? _mm_unpackhi_epi8(s, zero) : _mm_unpacklo_epi8(s, zero);
      const __m128i d16 = half ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
      // This also multiplies the alpha lane by the modulation's alpha, so the alpha taken from the
      // result is already the final one.
      const __m128i tinted = mulDiv255x8(s16, mod);
      const __m128i a16 = alphaInEveryLane(tinted);
      // Colour lanes times alpha; the alpha lane stays alpha.
      const __m128i factor =
          _mm_or_si128(_mm_andnot_si128(alphaLanes, a16), _mm_and_si128(alphaLanes, full));
      out[half] =
          _mm_add_epi16(mulDiv255x8(_mm_sub_epi16(full, a16), d16), mulDiv255x8(tinted, factor));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(out[0], out[1]));
  }
  return i;
}
#endif

#if defined(VEDRA_BLEND_AVX2)
// The same eight pixels at a time, on machines that have AVX2 (unpacking and packing work within
// each 128-bit half, so the pixels come back in their order).
__attribute__((target("avx2"))) inline __m256i mulDiv255x16(__m256i a, __m256i b) {
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(1));
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_srli_epi16(t, 8), t), 8);
}

__attribute__((target("avx2"))) inline __m256i alphaInEveryLane16(__m256i pixels16) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pixels16, _MM_SHUFFLE(3, 3, 3, 3)),
                                _MM_SHUFFLE(3, 3, 3, 3));
}

__attribute__((target("avx2"))) int plainRowAvx2(const uint32_t* source, uint32_t* target, int n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
  const __m256i opaque = _mm256_set1_epi32(255);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    const __m256i a32 = _mm256_srli_epi32(s, 24);
    const __m256i skip = _mm256_cmpeq_epi32(a32, zero);
    // The target is loaded after this test, so a run of eight clear pixels costs no read or write
    // of the surface.
    if (static_cast<uint32_t>(_mm256_movemask_epi8(skip)) == 0xFFFFFFFFu) continue;
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
    const __m256i take = _mm256_cmpeq_epi32(a32, opaque);
    __m256i out[2];
    for (int half = 0; half < 2; ++half) {
      const __m256i s16 = half ? _mm256_unpackhi_epi8(s, zero) : _mm256_unpacklo_epi8(s, zero);
      const __m256i d16 = half ? _mm256_unpackhi_epi8(d, zero) : _mm256_unpacklo_epi8(d, zero);
      const __m256i a16 = alphaInEveryLane16(s16);
      const __m256i factor = _mm256_blendv_epi8(a16, full, alphaLanes);
      out[half] = _mm256_add_epi16(
          _mm256_srli_epi16(_mm256_mullo_epi16(s16, factor), 8),
          _mm256_srli_epi16(_mm256_mullo_epi16(d16, _mm256_sub_epi16(full, a16)), 8));
    }
    __m256i blended = _mm256_packus_epi16(out[0], out[1]);
    // The blend picks the second operand where the mask is set. A pixel cannot be in both masks,
    // so the order of these two lines does not matter.
    blended = _mm256_blendv_epi8(blended, d, skip);
    blended = _mm256_blendv_epi8(blended, s, take);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), blended);
  }
  return i;
}

// May be called only after hasAvx2 has said yes, like the other functions with this target
// attribute: the compiler puts AVX2 instructions in them whatever the build's general settings
// are.
__attribute__((target("avx2"))) int modulatedRowAvx2(const uint32_t* source, uint32_t* target,
                                                     int n, uint32_t modulation) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi16(255);
  const __m256i alphaLanes = _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
  const __m256i mod = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(modulation)), zero);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
    __m256i out[2];
    for (int half = 0; half < 2; ++half) {
      const __m256i s16 = half ? _mm256_unpackhi_epi8(s, zero) : _mm256_unpacklo_epi8(s, zero);
      const __m256i d16 = half ? _mm256_unpackhi_epi8(d, zero) : _mm256_unpacklo_epi8(d, zero);
      const __m256i tinted = mulDiv255x16(s16, mod);
      const __m256i a16 = alphaInEveryLane16(tinted);
      const __m256i factor = _mm256_blendv_epi8(a16, full, alphaLanes);
      out[half] = _mm256_add_epi16(mulDiv255x16(_mm256_sub_epi16(full, a16), d16),
                                   mulDiv255x16(tinted, factor));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i),
                        _mm256_packus_epi16(out[0], out[1]));
  }
  return i;
}

bool hasAvx2() {
  // The static keeps the first answer, so asking again for each row is cheap.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

// A grey pixel of the plane (alpha in the high byte, in the low one the grey times alpha / 256,
// or the grey itself when opaque) blended as plainPixel blends the picture's pixel.
inline uint32_t greyPixel(uint16_t pixel, uint32_t d) {
  const uint32_t add = pixel & 255, a = pixel >> 8;
  // As in plainPixel, both ends bypass the division by 256. An opaque pixel has its grey stored
  // unscaled, and the multiplication repeats that byte in all three colours.
  if (a == 0) return d;
  if (a == 255) return 0xFF000000u | add * 0x010101u;
  const uint32_t alphaAdd = a - 1;  // 255 * a / 256 rounded down
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    out |= ((shift == 24 ? alphaAdd : add) + (((d >> shift) & 255) * (255 - a) >> 8)) << shift;
  }
  return out;
}

#if defined(VEDRA_BLEND_AVX2)
// Four unpacked target pixels under grey: what the grey adds, plus the target times (255 - alpha)
// / 256.
__attribute__((target("avx2"))) inline __m256i greyOver16(__m256i target16, __m256i add16,
                                                          __m256i alpha16) {
  // Target and alpha arrive as bytes widened to 16 bits, and the sum stays below 256, so the later
  // packing back to bytes loses nothing.
  return _mm256_add_epi16(
      add16, _mm256_srli_epi16(
                 _mm256_mullo_epi16(target16, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha16)),
                 8));
}

__attribute__((target("avx2"))) int greyRowAvx2(const uint16_t* source, uint32_t* target, int n) {
  const __m256i zero = _mm256_setzero_si256();
  // Each 128-bit half of the target holds four pixels, unpacked two by two; the plane's eight
  // pixels are in both halves. Byte 2k of the plane is pixel k's addend, 2k + 1 its alpha.
  constexpr char Z = -128;  // a zero byte
  // A shuffle index with its top bit set yields zero, which widens the bytes to 16 bits in the
  // same step. Pixel 0 reads bytes 0, 0, 0, 1: its addend for blue, green and red, then the alpha
  // byte for the alpha lane. Lo covers pixels 0, 1, 4 and 5, hi the others, in step with how the
  // target is unpacked below.
  const __m256i addLo = _mm256_setr_epi8(0, Z, 0, Z, 0, Z, 1, Z, 2, Z, 2, Z, 2, Z, 3, Z,  //
                                         8, Z, 8, Z, 8, Z, 9, Z, 10, Z, 10, Z, 10, Z, 11, Z);
  const __m256i addHi = _mm256_setr_epi8(4, Z, 4, Z, 4, Z, 5, Z, 6, Z, 6, Z, 6, Z, 7, Z,  //
                                         12, Z, 12, Z, 12, Z, 13, Z, 14, Z, 14, Z, 14, Z, 15, Z);
  const __m256i alphaLo = _mm256_setr_epi8(1, Z, 1, Z, 1, Z, 1, Z, 3, Z, 3, Z, 3, Z, 3, Z,  //
                                           9, Z, 9, Z, 9, Z, 9, Z, 11, Z, 11, Z, 11, Z, 11, Z);
  const __m256i alphaHi = _mm256_setr_epi8(5, Z, 5, Z, 5, Z, 5, Z, 7, Z, 7, Z, 7, Z, 7, Z,  //
                                           13, Z, 13, Z, 13, Z, 13, Z, 15, Z, 15, Z, 15, Z, 15, Z);
  const __m128i alphaOne = _mm_set1_epi16(0x0100);
  const __m128i none = _mm_setzero_si128(), all = _mm_set1_epi8(-1);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i plane = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    // The comparison gives one bit per byte, and 0xAAAA keeps the odd ones, the alpha bytes. A
    // grey of 0 in an even byte therefore does not count as clear.
    const int clear = _mm_movemask_epi8(_mm_cmpeq_epi8(plane, none)) & 0xAAAA;
    if (clear == 0xAAAA) continue;  // eight clear pixels
    const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi8(plane, all)) & 0xAAAA;
    // One pixel of alpha 0 or 255 sends the whole group of eight here, because the vector formula
    // below holds only for alphas 1 to 254.
    if (clear | opaque) {  // the rare edge of the fog: pixel by pixel
      for (int k = 0; k < 8; ++k) target[i + k] = greyPixel(source[i + k], target[i + k]);
      continue;
    }
    // The alpha channel adds a - 1 where the colours add their addend.
    const __m256i adds = _mm256_broadcastsi128_si256(_mm_subs_epu8(plane, alphaOne));
    const __m256i alphas = _mm256_broadcastsi128_si256(plane);
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
    const __m256i lo = greyOver16(_mm256_unpacklo_epi8(d, zero), _mm256_shuffle_epi8(adds, addLo),
                                  _mm256_shuffle_epi8(alphas, alphaLo));
    const __m256i hi = greyOver16(_mm256_unpackhi_epi8(d, zero), _mm256_shuffle_epi8(adds, addHi),
                                  _mm256_shuffle_epi8(alphas, alphaHi));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}
#endif

// Rows lie a page apart or more, so the processor's own prefetching starts afresh on each one;
// the fog is blended long after it was last read, from memory. Asked for some rows ahead.
constexpr int AHEAD = 2;

// Asks for one address in every 64 bytes of the row. These are hints to the cache and change no
// pixel.
inline void fetchAhead(const void* row, int bytes) {
  const auto* start = static_cast<const char*>(row);
  for (int i = 0; i < bytes; i += 64) __builtin_prefetch(start + i);
}

}  // namespace

// When this is false SdlRenderer keeps no surface for the frame, and its pictures go through SDL
// instead. A null target is allowed and refused.
bool canDrawOnto(const SDL_Surface* target) {
  // Off x86 SDL's unmodulated blitter rounds differently from the one matched here.
  static const bool sameArithmetic = SDL_HasMMX() == SDL_TRUE;
  // The null tests must come before the format is read. A surface that needs locking is refused
  // because the loops here write to its pixels directly.
  if (!sameArithmetic || !target || !target->pixels || SDL_MUSTLOCK(target)) return false;
  const uint32_t format = target->format->format;
  // Both formats have 32 bits a pixel with red, green and blue in the same places; they differ in
  // whether the high byte counts as alpha.
  return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
}

void blendRow(const uint32_t* source, uint32_t* target, int n, uint32_t modulation) {
  int i = 0;
  // White at full alpha is not just a shortcut, since the two formulas round differently: 255 at
  // alpha 128 over 0 gives 127 in the plain one and 128 in the modulated one.
  if (modulation == 0xFFFFFFFFu) {
#if defined(VEDRA_BLEND_AVX2)
    if (hasAvx2()) i = plainRowAvx2(source, target, n);
#endif
#if defined(__SSE2__)
    // The offsets continue after the AVX2 part. With AVX2 a row of 15 pixels is done as 8, then 4
    // here, then 3 in the scalar loop.
    i += plainRowSse2(source + i, target + i, n - i);
#endif
    for (; i < n; ++i) target[i] = plainPixel(source[i], target[i]);
    return;
  }
#if defined(VEDRA_BLEND_AVX2)
  if (hasAvx2()) i = modulatedRowAvx2(source, target, n, modulation);
#endif
#if defined(__SSE2__)
  i += modulatedRowSse2(source + i, target + i, n - i, modulation);
#endif
  for (; i < n; ++i) target[i] = modulatedPixel(source[i], target[i], modulation);
}

bool greyPlanesPay() {
#if defined(VEDRA_BLEND_AVX2)
  // The grey row has a vector form for AVX2 alone. Elsewhere it would go pixel by pixel, while the
  // full picture can still use SSE2.
  return hasAvx2();
#else
  return false;
#endif
}

// Reads the picture as 32-bit pixels with alpha in the high byte, without checking its format. The
// plane is a separate copy, so later changes to the picture do not reach it.
GreyPlane greyPlaneOf(const SDL_Surface* picture) {
  GreyPlane plane;
  plane.pixels.resize(size_t(picture->w) * size_t(picture->h));
  for (int y = 0; y < picture->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(picture->pixels) + y * picture->pitch);
    uint16_t* out = plane.pixels.data() + size_t(y) * size_t(picture->w);
    for (int x = 0; x < picture->w; ++x) {
      const uint32_t p = row[x], a = p >> 24, grey = p & 255;
      // One pixel with unequal colours, even a fully transparent one, makes the whole result an
      // empty plane.
      if (((p >> 8) & 255) != grey || ((p >> 16) & 255) != grey) return {};
      // Alpha 128 with grey 200 is stored as 0x8064: 128 in the high byte and 200 * 128 >> 8 = 100
      // in the low one. Doing this multiplication once here saves it at each blend.
      out[x] = uint16_t(a << 8 | (a == 255 ? grey : grey * a >> 8));
    }
  }
  plane.width = picture->w;
  plane.height = picture->h;
  return plane;
}

void blendGreyRow(const uint16_t* source, uint32_t* target, int n) {
  int i = 0;
#if defined(VEDRA_BLEND_AVX2)
  if (hasAvx2()) i = greyRowAvx2(source, target, n);
#endif
  for (; i < n; ++i) target[i] = greyPixel(source[i], target[i]);
}

// The size comes from `to` alone; `from` gives just the top left corner in the plane, so nothing
// is scaled. The plane must not be empty unless `to` is.
void blendGreyCopy(const GreyPlane& plane, const SDL_Rect& from, SDL_Surface* target,
                   const SDL_Rect& to) {
  auto* targetBytes = static_cast<uint8_t*>(target->pixels);
  for (int y = 0; y < to.h; ++y) {
    // The plane's rows follow each other without padding, so its width serves as the row step,
    // while the surface steps by its pitch in bytes.
    const uint16_t* s = plane.pixels.data() + size_t(from.y + y) * size_t(plane.width) + from.x;
    auto* d = reinterpret_cast<uint32_t*>(targetBytes + (to.y + y) * target->pitch) + to.x;
    // The last rows ask for nothing, which keeps the addresses inside the rectangle.
    if (y + AHEAD < to.h) {
      fetchAhead(s + AHEAD * plane.width, to.w * 2);
      fetchAhead(d + AHEAD * target->pitch / 4, to.w * 4);
    }
    blendGreyRow(s, d, to.w);
  }
}

void blendCopy(const SDL_Surface* picture, const SDL_Rect& from, SDL_Surface* target,
               const SDL_Rect& to, uint32_t modulation) {
  const auto* sourceBytes = static_cast<const uint8_t*>(picture->pixels);
  auto* targetBytes = static_cast<uint8_t*>(target->pixels);
  for (int y = 0; y < to.h; ++y) {
    const auto* s =
        reinterpret_cast<const uint32_t*>(sourceBytes + (from.y + y) * picture->pitch) + from.x;
    auto* d = reinterpret_cast<uint32_t*>(targetBytes + (to.y + y) * target->pitch) + to.x;
    if (y + AHEAD < to.h) {
      // The pitch is in bytes and s points to 4-byte pixels, hence the division by 4.
      fetchAhead(s + AHEAD * picture->pitch / 4, to.w * 4);
      fetchAhead(d + AHEAD * target->pitch / 4, to.w * 4);
    }
    blendRow(s, d, to.w, modulation);
  }
}

// Overwrites the target, alpha bytes included, without looking at the source's alpha. SdlRenderer
// therefore takes this path just for opaque pictures drawn with no tint at full alpha. The two
// pixel areas must not overlap, as memcpy requires.
void copy(const SDL_Surface* picture, const SDL_Rect& from, SDL_Surface* target,
          const SDL_Rect& to) {
  const auto* sourceBytes = static_cast<const uint8_t*>(picture->pixels);
  auto* targetBytes = static_cast<uint8_t*>(target->pixels);
  for (int y = 0; y < to.h; ++y) {
    if (y + AHEAD < to.h) {
      fetchAhead(sourceBytes + (from.y + y + AHEAD) * picture->pitch + from.x * 4, to.w * 4);
      fetchAhead(targetBytes + (to.y + y + AHEAD) * target->pitch + to.x * 4, to.w * 4);
    }
    std::memcpy(targetBytes + (to.y + y) * target->pitch + to.x * 4,
                sourceBytes + (from.y + y) * picture->pitch + from.x * 4, size_t(to.w) * 4);
  }
}

}  // namespace fw::softwareBlend
