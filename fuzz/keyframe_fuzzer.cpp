// libFuzzer target for the keyframe files of the loading animations: any bytes are read as one,
// and every animation it keeps is sampled across and beyond its pass, as the player draws it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/animation/KeyframeAnimation.h"
#include "framework/core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Refusals are logged by design; a fuzzing run would drown in them.
  static const bool quiet = (fw::Log::setSink([](fw::LogLevel, std::string_view) {}), true);
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto animation = fw::KeyframeAnimation::parse(text, "fuzz");
  if (!animation) return 0;
  for (const std::string& name : animation->armatureNames()) {
    const auto* armature = animation->armature(name);
    for (const auto& [clipName, clip] : armature->animations) {
      for (double elapsed : {-1.0, 0.0, 16.7, clip.durationMs * 0.5, double(clip.durationMs),
                             clip.durationMs * 3.3, 1e12}) {
        const float t = clip.passTime(elapsed);
        (void)clip.isFinished(elapsed);
        for (const auto& track : clip.tracks) (void)track.poseAt(t);
      }
    }
  }
  return 0;
}
