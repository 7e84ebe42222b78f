#pragma once
// The chat view as the chat controller sees it (Chat implements it). The view shows what the
// controller hands it and carries the player's answers back into the story: it continues the
// walk itself after a decision, a name, a received picture, a typewriter page, a picture series,
// a social choice and a payment node (through ChatController::continueAfter).
#include <functional>
#include <string>

#include "control/IChatBottom.h"
#include "model/Node.h"

namespace vedra {

class IChatView {
 public:
  struct ListPosition {
    double left = 0;
    double top = 0;
    double scrollY = 0;  // the list's vertical scroll position
  };

  virtual ~IChatView() = default;

  virtual IChatBottom* bottom() = 0;
  // Shows one node as an entry (or, for an open typewriter page or picture series, its overlay).
  virtual void loadMessage(const NodePtr& node, bool sound = true, double delaySeconds = 0) = 0;
  // Offers the current decisions.
  virtual void setDecision(bool inPast = false) = 0;
  // Adds the first current node as a received picture; the walk goes on when it has loaded.
  virtual void setPicture() = 0;
  // Asks for the name of the first current (input) node.
  virtual void setInput() = 0;
  // Shows the background the setting `current_bg` names.
  virtual void setCurrentBg() = 0;
  virtual void setBgBrightness(double brightness) = 0;
  // The kind of the last thing the view placed ("decision", "input", a node type, ...).
  virtual std::string latestMessageType() const = 0;
  // Fades the whole view to alpha over seconds; done runs when the fade has ended.
  virtual void fadeTo(double alpha, double seconds, std::function<void()> done) = 0;
  virtual ListPosition listPosition() const = 0;
  // Teardown, in this order, when the game stops.
  virtual void stopBackgroundAnimations() = 0;
  virtual void stopAnimations() = 0;
  virtual void dispose() = 0;
};

}  // namespace vedra
