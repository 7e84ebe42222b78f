/*
 * Turns keyframe JSON into armatures, clips and tracks, and samples them at a given time. parse
 * and fromJson both end in read, which calls parseClip for each animation and parseTrack for each
 * track; small defects are logged or defaulted on the way, while a Refused or a JSON type error
 * unwinds to fromJson and drops the whole file. For drawing, Clip::passTime first maps the played
 * time into the pass, then Track::poseAt samples the five channels there. Sampling relies on the
 * key order that parseTrack establishes.
 */
#include "framework/animation/KeyframeAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "framework/core/Log.h"

namespace fw {
namespace {

using json = nlohmann::json;

// A member of the wrong kind, named for the log line that refuses the file.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Maps the fraction u of a segment to the fraction of the value change to apply.
float easeValue(KeyframeAnimation::Ease ease, float u) {
  constexpr float kHalfPi = 1.57079632679f;
  switch (ease) {
    case KeyframeAnimation::Ease::In:
      return 1 - std::cos(u * kHalfPi);
    case KeyframeAnimation::Ease::Out:
      return std::sin(u * kHalfPi);
    case KeyframeAnimation::Ease::InOut:
      return 0.5f * (1 - std::cos(u * 2 * kHalfPi));
    case KeyframeAnimation::Ease::Hold:
      // Zero progress keeps the segment's first value; the jump comes when valueAt moves on to the
      // next segment at that key's time.
      return 0;
    case KeyframeAnimation::Ease::Linear:
      break;
  }
  return u;
}

// A separate set of names from Easing::fromName. nullopt lets parseTrack log the unknown name and
// fall back to linear.
std::optional<KeyframeAnimation::Ease> easeNamed(const std::string& name) {
  if (name == "linear") return KeyframeAnimation::Ease::Linear;
  if (name == "in") return KeyframeAnimation::Ease::In;
  if (name == "out") return KeyframeAnimation::Ease::Out;
  if (name == "inout") return KeyframeAnimation::Ease::InOut;
  if (name == "hold") return KeyframeAnimation::Ease::Hold;
  return std::nullopt;
}

// A number that fits a float; anything else (text, 1e300) counts as absent.
std::optional<float> asFloat(const json& value) {
  if (!value.is_number()) return std::nullopt;
  double v = value.get<double>();
  // The range is checked before the cast, because converting a double beyond float's range is
  // undefined.
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return std::nullopt;
  return static_cast<float>(v);
}

std::optional<float> number(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return asFloat(*it);
}

// All or nothing: anything but an array of exactly two usable numbers counts as absent, so a
// half-valid point is never used.
std::optional<KeyframeAnimation::Vec2> pair(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_array() || it->size() != 2) return std::nullopt;
  auto x = asFloat((*it)[0]);
  auto y = asFloat((*it)[1]);
  if (!x || !y) return std::nullopt;
  return KeyframeAnimation::Vec2{*x, *y};
}

KeyframeAnimation::Track parseTrack(const json& j, const std::string& where) {
  KeyframeAnimation::Track track;
  // value() throws when the member exists with another type; parseClip has already made sure that
  // piece is a string.
  track.piece = j.value("piece", "");
  track.pivot = pair(j, "pivot");
  auto keys = j.find("keys");
  // A track without keys is kept, and poseAt then gives the default pose throughout.
  if (keys == j.end() || !keys->is_array()) return track;
  for (const auto& key : *keys) {
    auto t = key.is_object() ? number(key, "t") : std::nullopt;
    if (!t) {
      Log::warn(str("keyframes ", where, ": a key without a time is passed over"));
      continue;
    }
    auto ease = KeyframeAnimation::Ease::Linear;
    if (auto e = key.find("ease"); e != key.end()) {
      auto named = e->is_string() ? easeNamed(e->get<std::string>()) : std::nullopt;
      if (named) {
        ease = *named;
      } else {
        Log::warn(str("keyframes ", where, ": unknown ease ", e->dump(), ", linear used"));
      }
    }
    // A key adds only to the channels it states, so the others interpolate straight across it.
    // With x at 0 and 900 and a key at 450 that has only alpha, x is still one segment from 0 to
    // 900.
    auto add = [&](KeyframeAnimation::Channel& channel, const char* name) {
      if (auto v = number(key, name)) channel.keys.push_back({*t, *v, ease});
    };
    add(track.x, "x");
    add(track.y, "y");
    add(track.alpha, "alpha");
    add(track.scale, "scale");
    add(track.rotation, "rotation");
  }
  for (auto* c : {&track.x, &track.y, &track.alpha, &track.scale, &track.rotation}) {
    // valueAt searches by time, so keys written out of order must be sorted. Stability keeps keys
    // of equal time in file order, which makes two of them between other keys a step from the
    // first value to the second.
    std::stable_sort(c->keys.begin(), c->keys.end(),
                     [](const auto& a, const auto& b) { return a.t < b.t; });
  }
  return track;
}

std::optional<KeyframeAnimation::Clip> parseClip(const json& j, const std::string& where) {
  if (!j.is_object()) return std::nullopt;
  KeyframeAnimation::Clip clip;
  auto duration = number(j, "duration_ms");
  // passTime takes the time modulo this duration, so zero or less cannot be played.
  if (!duration || *duration <= 0) {
    Log::warn(str("keyframes ", where, ": no positive duration_ms, animation passed over"));
    return std::nullopt;
  }
  clip.durationMs = *duration;
  // A missing, unusable or negative fps becomes 0, which turns off the snapping to whole frames in
  // passTime.
  clip.fps = std::max(0.0f, number(j, "fps").value_or(0));
  if (auto loop = j.find("loop"); loop != j.end()) {
    // Stricter than fps: the exception leaves every loop and fromJson refuses the file, not just
    // this clip.
    if (!loop->is_boolean()) throw Refused(str(where, ": loop ", loop->dump(), " is not true or false"));
    clip.loop = loop->get<bool>();
  }
  if (auto tracks = j.find("tracks"); tracks != j.end() && tracks->is_array()) {
    for (const auto& t : *tracks) {
      // The null default makes an absent piece fail the same string test as one of the wrong type.
      if (!t.is_object() || !t.value("piece", json()).is_string()) {
        Log::warn(str("keyframes ", where, ": a track without a piece is passed over"));
        continue;
      }
      clip.tracks.push_back(parseTrack(t, where));
    }
  }
  return clip;
}

}  // namespace

float KeyframeAnimation::Channel::valueAt(float tMs, float fallback) const {
  if (keys.empty()) return fallback;
  if (tMs <= keys.front().t) return keys.front().value;
  if (tMs >= keys.back().t) return keys.back().value;
  // The two checks above leave a time strictly between the first and last key, so next is neither
  // begin nor end and both neighbours exist. Keys 0 -> 0 and 900 -> 6.283185 at 225 ms give u =
  // 0.25 and, when linear, about 1.571.
  auto next = std::upper_bound(keys.begin(), keys.end(), tMs,
                               [](float t, const Key& k) { return t < k.t; });
  const Key& a = *(next - 1);
  const Key& b = *next;
  float span = b.t - a.t;
  if (span <= 0) return b.value;
  float u = (tMs - a.t) / span;
  return a.value + (b.value - a.value) * easeValue(a.ease, u);
}

KeyframeAnimation::Pose KeyframeAnimation::Track::poseAt(float tMs) const {
  // The fallbacks repeat Pose's defaults: no offset or turn, full alpha and natural size.
  return Pose{x.valueAt(tMs, 0), y.valueAt(tMs, 0), alpha.valueAt(tMs, 1), scale.valueAt(tMs, 1),
              rotation.valueAt(tMs, 0)};
}

float KeyframeAnimation::Clip::passTime(double elapsedMs) const {
  if (durationMs <= 0) return 0;
  double t = std::max(0.0, elapsedMs);
  if (!loop && t >= durationMs) return durationMs;  // stands on its last state
  // Elapsed 900 of a 900 ms loop is 0 again, so the pass restarts there instead of showing its
  // end.
  if (loop) t = std::fmod(t, double(durationMs));
  if (fps > 0) {
    double frame = 1000.0 / fps;
    // Rounds down to the start of a frame: at 30 fps, 50 ms shows 33.3 ms. The small addend keeps
    // a time that lies on a frame boundary from falling into the frame before when the division
    // comes out a hair low.
    t = std::floor(t / frame + 1e-9) * frame;
  }
  return static_cast<float>(t);
}

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::parse(std::string_view text,
                                                            const std::string& what) {
  // With exceptions off, bad syntax yields a discarded value, tested next.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    Log::error(str("keyframes ", what, ": not JSON"));
    return nullptr;
  }
  return fromJson(j, what);
}

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::fromJson(const json& j,
                                                               const std::string& what) {
  // A member of the wrong kind ("loop": [], "version": "1") refuses the whole file: the view
  // that wanted it shows nothing, and the start goes on.
  try {
    return read(j, what);
  } catch (const Refused& e) {
    // The message already begins with the file's name, since read builds each clip's where from
    // it.
    Log::error(str("keyframes ", e.what(), "; file refused"));
  } catch (const json::exception& e) {
    Log::error(str("keyframes ", what, ": a member has the wrong type (", e.what(), "); file refused"));
  }
  return nullptr;
}

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::read(const json& j,
                                                           const std::string& what) {
  // The order matters: operator[] on a const object requires the key to exist, so contains() comes
  // first.
  if (!j.is_object() || !j.contains("armatures") || !j["armatures"].is_object()) {
    Log::error(str("keyframes ", what, ": no armatures"));
    return nullptr;
  }
  // A file without a format or version is accepted; only a stated one is checked.
  if (auto f = j.find("format"); f != j.end() && *f != "vedra-keyframes") {
    Log::error(str("keyframes ", what, ": unknown format ", f->dump()));
    return nullptr;
  }
  if (auto v = j.find("version"); v != j.end()) {
    if (!v->is_number()) {
      Log::error(str("keyframes ", what, ": version ", v->dump(), " is no number"));
      return nullptr;
    }
    if (v->get<double>() > 1) {
      Log::warn(str("keyframes ", what, ": version ", v->dump(), " read as 1"));
    }
  }
  auto anim = std::make_shared<KeyframeAnimation>();
  if (auto a = j.find("atlas"); a != j.end() && a->is_string())
    anim->atlas_ = a->get<std::string>();
  for (const auto& [name, aj] : j["armatures"].items()) {
    if (!aj.is_object()) continue;
    Armature armature;
    armature.width = number(aj, "width").value_or(0);
    armature.height = number(aj, "height").value_or(0);
    armature.origin = pair(aj, "origin").value_or(Vec2{});
    if (auto anims = aj.find("animations"); anims != aj.end() && anims->is_object()) {
      for (const auto& [clipName, cj] : anims->items()) {
        // An unusable clip is left out, but its armature is still stored, so armature() can
        // succeed where clip() returns nullptr.
        if (auto clip = parseClip(cj, what + " " + name + "/" + clipName)) {
          armature.animations.emplace(clipName, std::move(*clip));
        }
      }
    }
    anim->armatures_.emplace(name, std::move(armature));
  }
  return anim;
}

// The pointer leads into this object's map, so the caller must keep the KeyframeAnimation alive
// while using it. The same holds for clip().
const KeyframeAnimation::Armature* KeyframeAnimation::armature(const std::string& name) const {
  auto it = armatures_.find(name);
  return it == armatures_.end() ? nullptr : &it->second;
}

const KeyframeAnimation::Clip* KeyframeAnimation::clip(const std::string& armatureName,
                                                       const std::string& animation) const {
  const Armature* a = armature(armatureName);
  if (!a) return nullptr;
  auto it = a->animations.find(animation);
  return it == a->animations.end() ? nullptr : &it->second;
}

// Names come in the map's sorted order, not the file's.
std::vector<std::string> KeyframeAnimation::armatureNames() const {
  std::vector<std::string> names;
  for (const auto& [name, a] : armatures_) names.push_back(name);
  return names;
}

}  // namespace fw
