#pragma once
// Type settings shared by the chat's texts.
namespace vedra {

class ChatStyle {
 public:
  // The letter spacings of the chat's design (-2, -4) were made for bitmap fonts whose glyphs
  // carry a few units of padding; Lato's glyphs sit tight, so a quarter of the design's value
  // keeps the same look without running words together.
  static constexpr float letterSpacing(float designSpacing) { return designSpacing / 4; }
};

}  // namespace vedra
