#pragma once
// The real game playing itself, for tests and authors (`vedra --autoplay SEED --transcript
// FILE`): it takes the decisions at random with the seed, in the same draws as the play tool's
// `--seed`, types the names and codes it was given, closes popups, overlays and screens the way
// a player would, and writes one transcript line per shown node in the play tool's format. It
// only answers and records: the views call it where a player would act. With a transcript but
// without --autoplay it records a game played by hand. UI thread only; one per process.
//
// The hook for overlays and screens. A view that waits for the player reports itself when it
// opens, and closes itself when the autoplay calls back (as a tap would):
//
//   if (Autoplay* autoplay = Autoplay::active()) {
//     autoplay->overlayOpened(node, lifetime.wrap([this] { close(); }));  // a story node's set
//     piece
//   }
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

#include "framework/core/EventLoop.h"
#include "framework/core/Lifetime.h"
#include "model/Node.h"

namespace vedra {

class LanguageModel;

class Autoplay {
 public:
  static constexpr int64_t READ_MS = 1000;  // how long the player looks before tapping on

  struct Options {
    std::optional<uint64_t> seed;     // set: the game plays itself
    std::vector<std::string> inputs;  // typed into the name and code fields, in order
    std::string name = "Alex";        // typed when the inputs are used up
    std::string transcriptFile;       // appended to (a restarted game goes on in the same file)
    // The game has reached an end (game over or the story's end) while playing: App quits.
    std::function<void()> onEnd;
    // Set: the game plays until it first rests at this ("decision", "input", "gameover", or
    // "wait": a busy wait of a minute or more), then quits there without answering (onEnd), so the next start
    // finds the stored game waiting at that point.
    std::string stopAt;
  };

  // The process's autoplay, or null in a game played by hand without a transcript.
  static Autoplay* active();

  Autoplay(fw::EventLoop& loop, Options options);
  ~Autoplay();
  Autoplay(const Autoplay&) = delete;
  Autoplay& operator=(const Autoplay&) = delete;

  bool playing() const { return options_.seed.has_value(); }
  // Texts of the lines come from here (the running game's texts); null: identifiers.
  void setLanguage(LanguageModel* lang) { lang_ = lang; }

  // --- The transcript.
  // "YYYY-MM-DD HH:MM:SS left   text": the time in UTC, the kind padded to six, line breaks of
  // the text as " / ". The one format of the play tool and the game.
  static std::string formatLine(int64_t epochMs, const std::string& kind, const std::string& text);
  // "YYYY-MM-DD HH:MM:SS" in UTC.
  static std::string formatTime(int64_t epochMs);
  void line(const std::string& kind, const std::string& text);
  // A node as the chat shows it: texts left or right, pictures, the connection at the start.
  void nodeShown(const NodePtr& node);
  void answerShown(const std::string& text) { line("right", text); }
  // A decision list is offered: a `ui offered ID@STEP,...` line, so a check can tell that an
  // answer stored before a restart is never asked again.
  void decisionsOffered(const NodeList& offered);

  // --- The player's part (only while playing).
  // Which of the offered decisions to take: the play tool's draw for the seed.
  size_t chooseDecision(const NodeList& offered);
  // What is typed into the next name or code field.
  std::string nextInput();
  // The game rests at a question ("decision", "input") or in a busy wait of waitMs ("wait"):
  // true when the autoplay stops here instead of answering (see Options::stopAt).
  bool stopsAt(const std::string& kind, int64_t waitMs = 0);
  // Runs fn after ms of game time, unless the autoplay is gone by then.
  void after(int64_t ms, std::function<void()> fn);

  // --- The hook (see above).
  void overlayOpened(const NodePtr& node, std::function<void()> close);
  void screenOpened(const std::string& name, std::function<void()> close);
  void gameOverShown(const NodePtr& node, std::function<void()> close);
  void storyEnded();
  void popupShown(const std::string& text, const std::string& title, const std::string& mode,
                  std::function<void(bool yes)> answer);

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
