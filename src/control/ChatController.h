#pragma once
// Plays the story. The walk delivers each new current set to loadCurrentMessage; the controller
// looks at the set's first node and, by its type and status, runs the contact's writing or busy
// wait against the node's time stamp, hands the node to the chat view or an overlay, changes
// music, background or chat type, or passes the node on at once. It also keeps the header's
// online line, sells skips of busy waits for Skipcoins and re-checks the running wait when the
// app returns to the foreground. One per game; a reload makes a new one. UI thread only.
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "control/IChatView.h"
#include "control/IGameShell.h"
#include "control/MainController.h"
#include "framework/core/EventLoop.h"
#include "model/NodesModel.h"

namespace vedra {

class ChatController : public MainController {
 public:
  static constexpr const char* PAYMENT_WAS_FINISHED = "paymentWasFinished";
  static constexpr int64_t PICTURE_DELAY_MS = 600;  // before a received picture appears
  static constexpr int64_t SKIP_POPUP_PRICE = 20;   // from this price a skip is confirmed first

  // The loop must outlive the controller.
  ChatController(StoryHost& host, IGameShell& shell);
  ~ChatController() override;

  // The chat view registers itself here when it is placed on the stage.
  void setChat(std::shared_ptr<IChatView> chat) { chat_ = std::move(chat); }
  IChatView* chat() const { return chat_.get(); }

  // The walk's delivery callback for this controller; it does nothing once the controller is
  // gone.
  NodesModel::Delivery receiver();
  // Asks the walk for the nodes after node, delivered here. Views that carry the player's answer
  // back into the story use it.
  void continueAfter(const NodePtr& node);
  // Plays the first node of the set.
  void loadCurrentMessage(const NodeList& currentNodes);

  // Disposes of the chat and removes every chat sound (before a chat-type switch).
  void stopGame();
  // Stops the game for good: no timer and no walk step runs any more.
  void disposeChat();
  void clearTimeouts();
  void showEndScreen(bool fade);
  bool endsLost() const;
  // Opens the full-screen picture growing out of a picture entry at x, y (within the list) of
  // the given size; x or y of -1 leaves the position to the picture view.
  void showFullscreenPicture(const nlohmann::json& picture, double x, double y, double width,
                             double height);
  // Offers to skip the running busy wait for Skipcoins (debug has no effect). Cheap skips with
  // enough coins go through at once; dear ones, too few coins or forcePopup ask first.
  void skipCurrentDelay(bool debug = false, bool forcePopup = false);
  // The price of skipping the running wait now, the one figure the skip button shows, an offer
  // asks and a yes pays: an open offer holds the price it asked, else the countdown's last tick
  // is priced.
  int64_t skipPrice() const;
  // The app is back in the foreground: the running wait is timed again from its time stamp, and
  // a held `delay` node passes.
  void checkCurrentDelay();

  bool gameStopped() const { return gameStopped_; }
  bool isBusy() const;
  bool isWriting() const;
  int64_t latestWritingDelay() const { return latestWritingDelay_; }

 private:
  NodesModel* nodes() const;
  NodePtr firstCurrent() const;
  IChatBottom* bottom() const;
  std::string getLang(const std::string& key) const;
  std::string setting(const std::string& key) const;
  int64_t now() const;
  std::function<void()> continuation(const NodePtr& node);

  void play(const NodePtr& node);
  void playTextUser(const NodePtr& node);
  void playDelay(const NodePtr& node);
  void withdrawSkipQuestion();
  void playPopup(const NodePtr& node);
  void playChatType(const NodePtr& node);
  void playBgChange(const NodePtr& node);
  void playFade(const NodePtr& node);
  void playNotification(const NodePtr& node);
  void handToView(const NodePtr& node);
  // Runs fn after ms for this node, once: a repeated delivery of the same node does not show
  // it twice.
  void afterStep(const NodePtr& node, int64_t ms, std::function<void()> fn);

  void startWriting(const NodePtr& node);
  void finishWriting(bool past);
  void setBusy(const NodePtr& node);
  void busyFinished();
  // Pays the price asked for ending the wait of that node, if it is still the one running.
  void payForSkip(int64_t nodeId, int64_t price);
  // Tells the bar the price of skipping as it is now.
  void showSkipPrice();
  void showOnline();
  void showOffline();

  IGameShell& shell_;
  std::shared_ptr<IChatView> chat_;
  fw::EventLoop::TimerId writingTimer_ = 0;
  fw::EventLoop::TimerId busyTimer_ = 0;  // a busy wait runs exactly while it is pending
  uint64_t skipQuestion_ = 0;  // the popup offering to skip the running wait, while it is up
  int64_t skipQuote_ = 0;      // the price that popup asks
  fw::EventLoop::TimerId stepTimer_ = 0;  // a picture's or an answer's short wait
  int64_t stepNodeId_ = 0;                // the node that short wait belongs to
  int64_t latestWritingDelay_ = 0;        // of the last text whose writing started
  bool gameStopped_ = false;
};

}  // namespace vedra
