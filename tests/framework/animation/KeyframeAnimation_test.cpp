/*
 * Parses keyframe animations from JSON text and samples their poses at chosen times. A clip is
 * looked up by armature and animation name, passTime turns elapsed time into a time within the
 * clip, and poseAt evaluates a track there. Small inline files pin down the sampling and what
 * makes the parser drop a single value or refuse a whole file; the shipped animations are then
 * read from disk and checked for seamless loops.
 */
#include "framework/animation/KeyframeAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/core/Files.h"

using fw::KeyframeAnimation;

namespace {

// One list of keys serves several properties: in the dot track x is stated at 0, 500, 800 and 1000
// ms, but alpha only at 0, 500 and 1000. An ease belongs to the stretch that starts at its key, so
// the hold at 500 lasts until 800 for x and until 1000 for alpha.
const char* kBubble = R"({
  "format": "vedra-keyframes", "version": 1, "atlas": "preloading",
  "armatures": { "loader": { "width": 100, "height": 80, "origin": [50, 40],
    "animations": {
      "start": { "fps": 10, "duration_ms": 1000, "loop": true, "tracks": [
        { "piece": "dot", "pivot": [4, 4], "keys": [
          { "t": 0, "x": 0, "alpha": 0, "ease": "linear" },
          { "t": 500, "x": 100, "alpha": 1, "ease": "hold" },
          { "t": 800, "x": 40 },
          { "y": 3 },
          { "t": 1000, "x": 0, "alpha": 0, "future_field": true } ] },
        { "piece": "bubble", "keys": [ { "t": 200, "scale": 2, "ease": "wobble" } ] } ] },
      "broken": { "duration_ms": 0, "tracks": [] },
      "once": { "duration_ms": 300, "tracks": [
        { "piece": "dot", "keys": [ { "t": 0, "rotation": 0, "ease": "inout" },
                                    { "t": 300, "rotation": 3 } ] } ] } } } } })";

TEST(KeyframeAnimation, SamplesEachPropertyOverTheKeysThatStateIt) {
  auto anim = KeyframeAnimation::parse(kBubble, "bubble");
  ASSERT_TRUE(anim);
  EXPECT_EQ(anim->atlasName(), "preloading");
  const auto* clip = anim->clip("loader", "start");
  ASSERT_TRUE(clip);
  EXPECT_EQ(anim->clip("loader", "broken"), nullptr);  // no duration: passed over
  EXPECT_EQ(anim->armature("loader")->origin.x, 50);
  ASSERT_EQ(clip->tracks.size(), 2u);
  const auto& dot = clip->tracks[0];
  ASSERT_TRUE(dot.pivot);
  EXPECT_EQ(dot.pivot->x, 4);

  struct Case {
    double elapsed;
    float x, alpha;
  };
  // 10 fps: time advances in whole frames of 100 ms.
  for (const Case& c : {
           Case{0, 0, 0}, Case{250, 40, 0.4f},  // the frame at 200, linear
           Case{299, 40, 0.4f},                 // still that frame
           Case{650, 100, 1},                   // held until the next key
           Case{900, 20, 1},      // x runs on linearly; alpha's next key is only at 1000
           Case{1250, 40, 0.4f},  // looped
       }) {
    SCOPED_TRACE(c.elapsed);
    // Looping wraps the time and the frame rate cuts it down: 1250 becomes 250 and then 200, where
    // x is 100 * 200 / 500 = 40. At 900, x is halfway from 40 to 0, hence 20.
    float t = clip->passTime(c.elapsed);
    auto pose = dot.poseAt(t);
    EXPECT_NEAR(pose.x, c.x, 1e-3);
    EXPECT_NEAR(pose.alpha, c.alpha, 1e-3);
    EXPECT_EQ(pose.y, 0);  // the key without a time is dropped
    EXPECT_EQ(pose.scale, 1);
  }
  // One key: that value all the time; an unknown ease falls back to linear.
  EXPECT_EQ(clip->tracks[1].poseAt(0).scale, 2);
  EXPECT_EQ(clip->tracks[1].poseAt(900).scale, 2);

  const auto* once = anim->clip("loader", "once");
  // The end itself counts as finished, so a clip of 300 ms is done at 300 and not one later.
  EXPECT_FALSE(once->isFinished(299));
  EXPECT_TRUE(once->isFinished(300));
  // Without a loop the time stops at the end instead of wrapping, so the last pose stays.
  EXPECT_EQ(once->tracks[0].poseAt(once->passTime(5000)).rotation, 3);
  EXPECT_NEAR(once->tracks[0].poseAt(once->passTime(150)).rotation, 1.5f, 1e-5);
  // A linear run would give 0.5 here; a slow start must stay below that.
  EXPECT_LT(once->tracks[0].poseAt(once->passTime(50)).rotation, 3.0f * 50 / 300);  // eased in
}

TEST(KeyframeAnimation, RefusesWhatIsNotAKeyframeFile) {
  // In turn: no text, broken JSON, a root that is no object, a foreign format, and no armatures. A
  // format is refused only when it is stated and different: the text with the huge numbers further
  // down names none and still parses.
  for (const char* text :
       {"", "{not json", "[]", R"({"format": "spine", "armatures": {}})", R"({"atlas": "x"})"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(KeyframeAnimation::parse(text, "bad"), nullptr);
  }
}

// These escaped as exceptions and stopped the start inside an unrelated database callback.
TEST(KeyframeAnimation, AMemberOfTheWrongKindRefusesTheFileInsteadOfThrowing) {
  // Both arguments are spliced in front of another member, so each must be empty or end in a comma
  // to keep the JSON valid.
  auto file = [&](const std::string& top, const std::string& clipMembers) {
    return R"({"format": "vedra-keyframes", )" + top + R"("armatures": {"a": {"animations": {)" +
           R"("start": {"duration_ms": 100, )" + clipMembers + R"("tracks": []}}}}})";
  };
  // Values are not converted between JSON kinds: a version in quotes is no number, and a loop of 1
  // is no boolean. One such member costs the whole file, even with everything else in order.
  for (const std::string& text : {
           file(R"("version": "1", )", ""),
           file(R"("version": null, )", ""),
           file("", R"("loop": [], )"),
           file("", R"("loop": 1, )"),
           file("", R"("loop": "yes", )"),
       }) {
    SCOPED_TRACE(text);
    std::shared_ptr<KeyframeAnimation> anim;
    EXPECT_NO_THROW(anim = KeyframeAnimation::parse(text, "wrong kind"));
    EXPECT_EQ(anim, nullptr);
  }
  // Numbers beyond a float are no numbers: the key and the pivot are passed over, the file plays.
  auto huge = KeyframeAnimation::parse(
      R"({"armatures": {"a": {"origin": [1e300, 0], "animations": {"start": {"duration_ms": 100,
          "fps": 1e300, "tracks": [{"piece": "p", "pivot": [0, -1e39],
          "keys": [{"t": 1e39, "x": 1}, {"t": 0, "x": 1e300, "y": 2}]}]}}}}})",
      "huge");
  ASSERT_TRUE(huge);
  const auto* start = huge->clip("a", "start");
  ASSERT_TRUE(start);
  // One component out of range drops the whole pivot, although the other is a plain 0.
  EXPECT_FALSE(start->tracks[0].pivot);
  EXPECT_EQ(start->fps, 0);
  // The key at 1e39 is lost together with its x of 1. The key at 0 loses only its x and keeps y,
  // so x stays at its default.
  EXPECT_EQ(start->tracks[0].poseAt(50).x, 0);
  EXPECT_EQ(start->tracks[0].poseAt(50).y, 2);
}

TEST(KeyframeAnimation, TheShippedLoadingAnimationsParseAndTheirLoopsJoin) {
  struct Shipped {
    const char* file;
    const char* atlas;
    // Names to look up inside the file; the slash is part of the name, not a path.
    std::vector<std::string> armatures;
  };
  for (const Shipped& s :
       {Shipped{"preloading/preloading_skeleton.json", "preloading", {"loader"}},
        Shipped{"loading/loading_skeleton.json",
                "loading",
                {"tween/loading_white", "tween/loading_black", "tween/loading_blue"}}}) {
    SCOPED_TRACE(s.file);
    auto text =
        fw::files::readText(std::string(VEDRA_TEST_SOURCE_DIR) + "/assets/animations/" + s.file);
    ASSERT_TRUE(text);
    auto anim = KeyframeAnimation::parse(*text, s.file);
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->atlasName(), s.atlas);
    for (const auto& name : s.armatures) {
      const auto* clip = anim->clip(name, "start");
      ASSERT_TRUE(clip) << name;
      EXPECT_TRUE(clip->loop);
      for (const auto& track : clip->tracks) {
        auto first = track.poseAt(0);
        // Sampled at the raw end time: passTime wraps a looping clip, which could turn this into a
        // second look at the start.
        auto last = track.poseAt(clip->durationMs);
        EXPECT_NEAR(first.x, last.x, 1e-3) << track.piece;
        EXPECT_NEAR(first.alpha, last.alpha, 1e-3) << track.piece;
        EXPECT_NEAR(first.scale, last.scale, 1e-3) << track.piece;
        // Rotation may end whole turns away from where it began and still look the same: a
        // difference of 6.2831853 is one turn and joins, half of that does not.
        float turns = (last.rotation - first.rotation) / 6.2831853f;
        EXPECT_NEAR(turns, std::round(turns), 1e-4) << track.piece;
      }
    }
  }
}

}  // namespace
