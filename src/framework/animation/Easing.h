#pragma once
// Easing curves as plain values: an Easing maps the linear progress of a tween (0..1) to the
// eased progress. Every curve gives exactly 0 at t <= 0 and exactly 1 at t >= 1, so a tween
// always lands on its target whatever the curve does in between.
#include <optional>
#include <string_view>

namespace fw {

class Easing {
 public:
  using Curve = float (*)(float t);

  constexpr Easing() = default;  // linear
  constexpr explicit Easing(Curve curve) : curve_(curve) {}

  float operator()(float t) const {
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 1;
    return curve_ ? curve_(t) : t;
  }
  bool operator==(const Easing& other) const { return curve_ == other.curve_; }

  static Easing linear();
  static Easing quadIn();
  static Easing quadOut();
  static Easing quadInOut();
  static Easing cubicIn();
  static Easing cubicOut();
  static Easing cubicInOut();
  static Easing quartOut();
  static Easing sineInOut();
  static Easing backIn();
  static Easing backOut();
  static Easing backInOut();  // overshoots a little at both ends (popups)
  static Easing bounceIn();
  static Easing bounceOut();  // lands like a dropped ball (the start logo)
  static Easing elasticOut();

  // The names used in animation files: "linear", "quadIn", ..., "bounceOut"; nullopt when unknown.
  static std::optional<Easing> fromName(std::string_view name);

 private:
  Curve curve_ = nullptr;
};

}  // namespace fw
