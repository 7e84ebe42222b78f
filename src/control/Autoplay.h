#pragma once
// The real game playing itself, for tests and authors (`vedra --autoplay SEED --transcript
// FILE`): it takes the decisions at random with the seed, in the same draws as the play tool's
// `--seed`, types the names and codes it was given, closes popups, overlays and screens the way
// a player would, and writes one transcript line per shown node in the play tool's format. It
// only answers and records: the views report to it, as their IPlayObserver, where a player
// would act (App hands it to them; they never see this class). With a transcript but
// without --autoplay it records a game played by hand. UI thread only; one per process.
//
// The hook for overlays and screens (IPlayObserver):
//
// - overlayOpened(node, close): the set piece of a story node (picture series, typewriter page,
//   fade text). It writes the node's `screen` line (what the play tool writes for it) and, when
//   playing, calls close after a short read. Call it once per opening.
// - screenOpened(name, close): a screen that is no story node (the start screen). It writes a
//   `ui` line, which a comparison with the play tool leaves out, and closes it the same way.
// - gameOverShown(node, close): a game-over screen. It writes `screen [game over]` and, when
//   playing, closes it as the player would (the close button, or the chapter-29 screen's tap
//   that starts the night again), as `vedra-story play --close-game-overs` does. A game over
//   with no way on (close null) ends the game.
// - storyEnded(): the end screen. It writes `screen [the end]` and, when playing, ends the
//   game: autoplay stops where the play tool stops.
// - popupShown(...): the popup: an information popup gets a `screen [title] text` line; the
//   player answers information with yes and questions (skip offers, permissions) with no.
// Every close is guarded by the caller (lifetime.wrap), so a view gone meanwhile is never called.
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "control/IPlayObserver.h"
#include "framework/core/EventLoop.h"
#include "framework/core/Lifetime.h"
#include "model/Node.h"

namespace vedra {

class LanguageModel;

class Autoplay : public IPlayObserver {
 public:
  struct Options {
    std::optional<uint64_t> seed;     // set: the game plays itself
    std::vector<std::string> inputs;  // typed into the name and code fields, in order
    std::string name = "Alex";        // typed when the inputs are used up
    std::string transcriptFile;       // appended to (a restarted game goes on in the same file)
    // The game has reached an end (game over or the story's end) while playing: App quits.
    std::function<void()> onEnd;
    // Set: the game plays until it first rests at this ("decision", "input", "gameover", or
    // "wait": a busy wait of a minute or more), then quits there without answering (onEnd), so the
    // next start finds the stored game waiting at that point.
    std::string stopAt;
  };

  // The process's autoplay, or null in a game played by hand without a transcript.
  static Autoplay* active();

  Autoplay(fw::EventLoop& loop, Options options);
  ~Autoplay() override;
  Autoplay(const Autoplay&) = delete;
  Autoplay& operator=(const Autoplay&) = delete;

  bool playing() const override { return options_.seed.has_value(); }
  // Texts of the lines come from here (the running game's texts); null: identifiers.
  void setLanguage(LanguageModel* lang) { lang_ = lang; }

  // --- The transcript.
  // "YYYY-MM-DD HH:MM:SS left   text": the time in UTC, the kind padded to six, line breaks of
  // the text as " / ". The one format of the play tool and the game.
  static std::string formatLine(int64_t epochMs, const std::string& kind, const std::string& text);
  // "YYYY-MM-DD HH:MM:SS" in UTC.
  static std::string formatTime(int64_t epochMs);
  void line(const std::string& kind, const std::string& text) override;
  // A node as the chat shows it: texts left or right, pictures, the connection at the start.
  void nodeShown(const NodePtr& node) override;
  void answerShown(const std::string& text) override { line("right", text); }
  // A decision list is offered: a `ui offered ID@STEP,...` line, so a check can tell that an
  // answer stored before a restart is never asked again.
  void decisionsOffered(const NodeList& offered) override;

  // --- The player's part (only while playing).
  // Which of the offered decisions to take: the play tool's draw for the seed.
  size_t chooseDecision(const NodeList& offered) override;
  // What is typed into the next name or code field.
  std::string nextInput() override;
  // The game rests at a question ("decision", "input") or in a busy wait of waitMs ("wait"):
  // true when the autoplay stops here instead of answering (see Options::stopAt).
  bool stopsAt(const std::string& kind, int64_t waitMs = 0) override;
  // Runs fn after ms of game time, unless the autoplay is gone by then.
  void after(int64_t ms, std::function<void()> fn) override;

  // --- The hook (see above).
  void overlayOpened(const NodePtr& node, std::function<void()> close) override;
  void screenOpened(const std::string& name, std::function<void()> close) override;
  void gameOverShown(const NodePtr& node, std::function<void()> close) override;
  void storyEnded() override;
  void popupShown(const std::string& text, const std::string& title, const std::string& mode,
                  std::function<void(bool yes)> answer) override;

 private:
  std::string textOf(const NodePtr& node, const std::string& field) const;
  void end(const std::string& why);

  fw::EventLoop& loop_;
  Options options_;
  std::ofstream transcript_;
  std::mt19937_64 random_;
  size_t inputsTyped_ = 0;
  bool ended_ = false;
  LanguageModel* lang_ = nullptr;
  fw::Lifetime lifetime_;
};

}  // namespace vedra
