#pragma once
// The keyframe files of the loading animations: pieces of one texture atlas moved over time.
// Parsing and sampling only; KeyframePlayer (controls) draws them. Used on any one thread.
//
// Format (JSON, UTF-8; assets/animations/README.md has the authors' version):
//   {
//     "format": "vedra-keyframes", "version": 1,
//     "atlas": "loading",                      // asset name of the atlas holding every piece
//     "armatures": {                           // named groups of tracks ("tween/loading_blue")
//       "<armature>": {
//         "width": 96, "height": 96,           // bounding box, informative
//         "origin": [48, 48],                  // the box point at the armature's (0, 0)
//         "animations": {
//           "<animation>": {                   // ("start")
//             "fps": 30,                       // > 0: time is sampled in whole frames
//             "duration_ms": 900,              // one pass, > 0
//             "loop": true,                    // repeat (time modulo the duration) or stop
//             "tracks": [                      // drawn in order, the first at the back
//               { "piece": "loading_arc_blue", // region name in the atlas
//                 "pivot": [48, 48],           // region pixels placed at x/y and turned about;
//                                              // default: the region's centre
//                 "keys": [ { "t": 0, "rotation": 0 }, { "t": 900, "rotation": 6.283185 } ] }
//             ] } } } } }
// A key has "t" (ms into the pass) and any of "x", "y" (design units from the origin, y down,
// default 0), "alpha" (0..1, default 1), "scale" (uniform, default 1), "rotation" (radians,
// clockwise, default 0) and "ease" for the segment it starts: "linear" (default), "in", "out",
// "inout" (sine curves) or "hold" (keep the value until the next key).
// Each property is interpolated over the keys that state it: before the first it has the first
// value, after the last the last one. Unknown fields are ignored. A broken file, or one with a
// member of the wrong kind ("loop": [], "version": "1"), is refused with a log line; a key or
// animation that lacks what it needs is passed over with one and the rest plays.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace fw {

class KeyframeAnimation {
 public:
  enum class Ease { Linear, In, Out, InOut, Hold };

  struct Vec2 {
    float x = 0;
    float y = 0;
  };
  // Where and how a piece is drawn at one moment.
  struct Pose {
    float x = 0;
    float y = 0;
    float alpha = 1;
    float scale = 1;
    float rotation = 0;
  };
  // One property of a track: its keyed values, ascending in time.
  struct Channel {
    struct Key {
      float t;
      float value;
      Ease ease;
    };
    std::vector<Key> keys;
    float valueAt(float tMs, float fallback) const;
  };
  struct Track {
    std::string piece;
    std::optional<Vec2> pivot;  // region pixels; nullopt: the region's centre
    Channel x, y, alpha, scale, rotation;
    Pose poseAt(float tMs) const;
  };
  struct Clip {
    float fps = 0;
    float durationMs = 0;
    bool loop = false;
    std::vector<Track> tracks;
    // The time into the pass that `elapsedMs` of playing shows (looped, stopped, whole frames).
    float passTime(double elapsedMs) const;
    bool isFinished(double elapsedMs) const { return !loop && elapsedMs >= durationMs; }
  };
  struct Armature {
    float width = 0;
    float height = 0;
    Vec2 origin;
    std::map<std::string, Clip> animations;
  };

  // nullptr (with a log line) when the text is not a keyframe file; `what` names it in logs.
  static std::shared_ptr<KeyframeAnimation> parse(std::string_view text, const std::string& what);
  static std::shared_ptr<KeyframeAnimation> fromJson(const nlohmann::json& json,
                                                     const std::string& what);

  const std::string& atlasName() const { return atlas_; }
  const Armature* armature(const std::string& name) const;
  const Clip* clip(const std::string& armature, const std::string& animation) const;
  std::vector<std::string> armatureNames() const;

 private:
  static std::shared_ptr<KeyframeAnimation> read(const nlohmann::json& json,
                                                 const std::string& what);

  std::string atlas_;
  std::map<std::string, Armature> armatures_;
};

}  // namespace fw
