#pragma once
// The traps of the walk that a story can hold without being wrong: condition sets of which more
// than one test holds on a path play can take (the walk takes the lowest id), `add` on a value
// that is read as text, a chapter without a chapter end, a name quoted before any input can have
// set it, waits longer than a day, texts longer than a bubble shows, picture and sound names no
// asset provides, and text colours too faint on their bubble. Warnings only.
#include <string>

#include "Diagnostics.h"
#include "Story.h"
#include "StoryIds.h"

namespace vedra::story {

class StoryTraps {
 public:
  struct Options {
    std::string assetsDir;  // an install folder (graphics/, sounds/); empty: names not checked
    std::string artDir;     // the art sources (atlases/*.json) with the bubbles' colours
  };
  static constexpr double LONGEST_WAIT_S = 86400;
  static constexpr size_t BUBBLE_LINE_CHARACTERS = 32;  // Lato Light 30 at 80 % of the stage width
  static constexpr size_t BUBBLE_LINES = 20;            // what the chat list shows at once

  StoryTraps(const Story& story, const StoryIds& ids, Diagnostics& diagnostics, Options options)
      : story_(story), ids_(ids), diag_(diagnostics), options_(std::move(options)) {}

  void run();

  // WCAG contrast ratio of two 24-bit colours (1 .. 21).
  static double contrast(uint32_t a, uint32_t b);
  // The lines a text takes in a bubble, wrapped at word boundaries.
  static size_t bubbleLines(const std::string& text);

 private:
  void checkWalk();
  void checkAdds();
  void checkChapters();
  void checkWaits();
  void checkTextLengths();
  void checkAssetNames();
  void checkContrast();

  const Story& story_;
  const StoryIds& ids_;
  Diagnostics& diag_;
  Options options_;
};

}  // namespace vedra::story
