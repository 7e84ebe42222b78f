/*
 * Holds the curve formulas and hands them out as Easing values, which carry only a function
 * pointer. Easing's call operator answers t <= 0 and t >= 1 itself, so rounding in a formula at
 * either end never reaches a tween. fromName gives the same values as the factories.
 */
#include "framework/animation/Easing.h"

#include <cmath>
#include <utility>

namespace fw {
namespace {

constexpr float kBack = 1.70158f;  // overshoot of about 10 %

float quadIn(float t) {
  return t * t;
}
float quadOut(float t) {
  return -t * (t - 2);
}
float cubicIn(float t) {
  return t * t * t;
}
float cubicOut(float t) {
  float u = t - 1;
  return u * u * u + 1;
}
float quartOut(float t) {
  float u = t - 1;
  return 1 - u * u * u * u;
}
// Negative until t = kBack / (kBack + 1), about 0.63, and lowest near t = 0.42 at about -0.1.
float backIn(float t) {
  return t * t * ((kBack + 1) * t - kBack);
}
float backOut(float t) {
  float u = t - 1;
  return u * u * ((kBack + 1) * u + kBack) + 1;
}
float bounceOut(float t) {
  // s is p squared, so the first arc reaches 1 at t = 1 / p. The later arcs are the same parabola
  // shifted and raised to touch 1 at their edges: 7.5625 * (0.5 / 2.75)^2 + 0.75 = 1.
  constexpr float s = 7.5625f;
  constexpr float p = 2.75f;
  if (t < 1 / p) return s * t * t;
  if (t < 2 / p) {
    t -= 1.5f / p;
    return s * t * t + 0.75f;
  }
  if (t < 2.5f / p) {
    t -= 2.25f / p;
    return s * t * t + 0.9375f;
  }
  t -= 2.625f / p;
  return s * t * t + 0.984375f;
}
float bounceIn(float t) {
  return 1 - bounceOut(1 - t);
}
float elasticOut(float t) {
  constexpr float period = 0.3f;
  // The quarter-period shift makes the sine -1 at t = 0, so the curve starts at 0. At t = 1 this
  // gives about 1.0005, which Easing's end check replaces with 1.
  return std::pow(2.0f, -10 * t) * std::sin((t - period / 4) * (2 * float(M_PI)) / period) + 1;
}
float sineInOut(float t) {
  return -0.5f * (std::cos(float(M_PI) * t) - 1);
}

// The first half runs `in` at double speed, the second half `out`.
template <float (*In)(float), float (*Out)(float)>
float combined(float t) {
  // The halves meet at 0.5 only if In(1) is 1 and Out(0) is 0; t = 0.5 itself takes the Out
  // branch.
  return t < 0.5f ? 0.5f * In(t * 2) : 0.5f * Out((t - 0.5f) * 2) + 0.5f;
}

}  // namespace

Easing Easing::linear() {
  return Easing();
}
Easing Easing::quadIn() {
  // Without fw:: the name would mean this factory, not the curve.
  return Easing(&fw::quadIn);
}
Easing Easing::quadOut() {
  return Easing(&fw::quadOut);
}
Easing Easing::quadInOut() {
  return Easing(&combined<fw::quadIn, fw::quadOut>);
}
Easing Easing::cubicIn() {
  return Easing(&fw::cubicIn);
}
Easing Easing::cubicOut() {
  return Easing(&fw::cubicOut);
}
Easing Easing::cubicInOut() {
  return Easing(&combined<fw::cubicIn, fw::cubicOut>);
}
Easing Easing::quartOut() {
  return Easing(&fw::quartOut);
}
Easing Easing::sineInOut() {
  return Easing(&fw::sineInOut);
}
Easing Easing::backIn() {
  return Easing(&fw::backIn);
}
Easing Easing::backOut() {
  return Easing(&fw::backOut);
}
Easing Easing::backInOut() {
  return Easing(&combined<fw::backIn, fw::backOut>);
}
Easing Easing::bounceIn() {
  return Easing(&fw::bounceIn);
}
Easing Easing::bounceOut() {
  return Easing(&fw::bounceOut);
}
Easing Easing::elasticOut() {
  return Easing(&fw::elasticOut);
}

std::optional<Easing> Easing::fromName(std::string_view name) {
  // Names match exactly, case included; a new factory needs a row here to be found.
  static const std::pair<std::string_view, Easing (*)()> kNames[] = {
      {"linear", &Easing::linear},         {"quadIn", &Easing::quadIn},
      {"quadOut", &Easing::quadOut},       {"quadInOut", &Easing::quadInOut},
      {"cubicIn", &Easing::cubicIn},       {"cubicOut", &Easing::cubicOut},
      {"cubicInOut", &Easing::cubicInOut}, {"quartOut", &Easing::quartOut},
      {"sineInOut", &Easing::sineInOut},   {"backIn", &Easing::backIn},
      {"backOut", &Easing::backOut},       {"backInOut", &Easing::backInOut},
      {"bounceIn", &Easing::bounceIn},     {"bounceOut", &Easing::bounceOut},
      {"elasticOut", &Easing::elasticOut},
  };
  for (const auto& [n, make] : kNames) {
    if (n == name) return make();
  }
  return std::nullopt;
}

}  // namespace fw
