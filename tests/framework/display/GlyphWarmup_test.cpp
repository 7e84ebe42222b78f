#include "framework/display/GlyphWarmup.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "framework/core/Clock.h"
#include "framework/core/EventLoop.h"
#include "framework/display/Font.h"
#include "framework/display/FontLibrary.h"
#include "framework/display/Utf8.h"

using namespace fw;

namespace {

const char* const REGULAR = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";

// The lines describe() gives for one font (the library is shared by the whole test run).
std::string linesOf(const std::string& name) {
  std::istringstream all(GlyphWarmup::describe());
  std::string line, mine;
  while (std::getline(all, line)) {
    if (line.rfind(name + '\t', 0) == 0) mine += line + '\n';
  }
  return mine;
}

TEST(GlyphWarmupTest, ANewStartMakesTheGlyphsTheLastOneDrewOneSizeATurn) {
  auto& library = FontLibrary::instance();
  library.add("Warm-Last", Font::fromFile(REGULAR));
  for (char32_t cp : Utf8::decode("Grüße")) library.get("Warm-Last")->atlas(24)->glyph(cp);
  for (char32_t cp : Utf8::decode("0:")) library.get("Warm-Last")->atlas(30)->glyph(cp);
  const std::string described = linesOf("Warm-Last");
  EXPECT_EQ(described, "Warm-Last\t24\tGer\xC3\x9F\xC3\xBC\nWarm-Last\t30\t0:\n");  // Gerßü

  // The next start: the same font, nothing rasterised yet.
  library.add("Warm-Last", Font::fromFile(REGULAR));
  const auto font = library.get("Warm-Last");
  EventLoop loop(std::make_shared<ManualClock>());
  GlyphWarmup warmup(loop);
  warmup.plan(described);
  EXPECT_EQ(warmup.pending(), 2u);
  warmup.fontArrived("Warm-Last");
  bool otherWorkRan = false;
  loop.post([&] { otherWorkRan = true; });

  loop.runOnce(0);
  EXPECT_TRUE(otherWorkRan);
  EXPECT_EQ(font->atlases().size(), 1u) << "one size per turn";
  loop.runOnce(0);
  ASSERT_EQ(font->atlases().size(), 2u);
  EXPECT_EQ(warmup.pending(), 0u);
  EXPECT_EQ(linesOf("Warm-Last"), described);
  library.remove("Warm-Last");
}

TEST(GlyphWarmupTest, WhatDoesNotParseIsPassedOver) {
  const std::string bad[] = {
      "no tabs at all",
      "Font\t24",             // no characters
      "\t24\tabc",            // no name
      "Font\t0\tabc",         // size out of range
      "Font\t100000\tabc",    // size out of range
      "Font\t2x4\tabc",       // not a number
      "Font\t-3\tabc",        //
      "Font\t24\t",           // nothing to make
      "Font\t24\tab\xC3(cd",  // not UTF-8
  };
  EventLoop loop(std::make_shared<ManualClock>());
  for (const std::string& line : bad) {
    GlyphWarmup warmup(loop);
    warmup.plan(line + "\n");
    EXPECT_EQ(warmup.pending(), 0u) << line;
    warmup.plan(line + "\nFont\t24\tabc\n");
    EXPECT_EQ(warmup.pending(), 1u) << "the good line after " << line;
  }
  // A font the plan names but the library lacks, or one gone before its turn: nothing happens.
  GlyphWarmup warmup(loop);
  warmup.plan("Warm-Nowhere\t24\tabc\n");
  warmup.fontArrived("Warm-Nowhere");
  loop.runOnce(0);
  EXPECT_EQ(warmup.pending(), 0u);
}

}  // namespace
