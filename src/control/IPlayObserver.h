#pragma once
// What the views and the chat controller report of what they show, and where a player would
// act: the one way the autoplay and its transcript (Autoplay) hear of the game. A game played by
// hand without a transcript has no observer, and the reports go nowhere. UI thread only.
//
// A view that waits for the player reports itself when it opens, and closes itself when the
// observer calls back (as a tap would):
//
//   if (IPlayObserver* observer = app.playObserver()) {
//     observer->overlayOpened(node, lifetime.wrap([this] { close(); }));
//   }
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "model/Node.h"

namespace vedra {

class IPlayObserver {
 public:
  static constexpr int64_t READ_MS = 1000;  // how long the player looks before tapping on

  virtual ~IPlayObserver() = default;

  // Whether the observer plays (answers and closes); otherwise it only records.
  virtual bool playing() const = 0;

  // --- What the game shows.
  // One transcript line of its own kind ("ui", "restart", ...).
  virtual void line(const std::string& kind, const std::string& text) = 0;
  // A node as the chat shows it: texts left or right, pictures, the connection at the start.
  virtual void nodeShown(const NodePtr& node) = 0;
  virtual void answerShown(const std::string& text) = 0;
  virtual void decisionsOffered(const NodeList& offered) = 0;

  // --- The player's part (only while playing).
  virtual size_t chooseDecision(const NodeList& offered) = 0;
  virtual std::string nextInput() = 0;
  // The game rests at a question ("decision", "input") or in a busy wait of waitMs ("wait"):
  // true when the observer stops the game here instead of answering.
  virtual bool stopsAt(const std::string& kind, int64_t waitMs = 0) = 0;
  // Runs fn after ms of game time, unless the observer is gone by then.
  virtual void after(int64_t ms, std::function<void()> fn) = 0;

  // --- Overlays and screens that wait for the player; close is guarded by the caller.
  virtual void overlayOpened(const NodePtr& node, std::function<void()> close) = 0;
  virtual void screenOpened(const std::string& name, std::function<void()> close) = 0;
  virtual void gameOverShown(const NodePtr& node, std::function<void()> close) = 0;
  virtual void storyEnded() = 0;
  virtual void popupShown(const std::string& text, const std::string& title,
                          const std::string& mode, std::function<void(bool yes)> answer) = 0;
};

}  // namespace vedra
