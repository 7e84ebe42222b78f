#pragma once
// The story's sounds that are playing, each under the id of the `sound` node that started it,
// as the chat controller starts and fades them. A `soundoff` node fades the one sound it names
// (or all of them). Survives reloads with the app; while sound is not active the sounds run
// silently and become audible when it is again. UI thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "control/IChatSounds.h"

namespace vedra {

class BgMusic;
class ChatSound;
class SoundHost;

class ChatSounds : public IChatSounds {
 public:
  // The music takes the controller's track changes; it may be null (no music then).
  ChatSounds(SoundHost& host, BgMusic* music) : host_(host), music_(music) {}
  ~ChatSounds() override;

  // --- IChatSounds
  void playChatSound(const NodePtr& node, std::function<void()> played) override;
  void fadeoutChatSounds(const NodePtr& node, std::function<void()> done) override;
  void removeAllSounds() override;
  void switchMusic(double fadeInSeconds, double fadeOutSeconds) override;

  // Every kept sound at full volume (or 0 while sound is not active), without a fade.
  void startChatSounds();
  // Every kept sound silent; they keep running.
  void pauseChatSounds();
  void removeChatSound(int64_t nodeId);

  const std::map<int64_t, std::shared_ptr<ChatSound>>& chatSounds() const { return chatSounds_; }

 private:
  SoundHost& host_;
  BgMusic* music_;
  std::map<int64_t, std::shared_ptr<ChatSound>> chatSounds_;
  std::set<std::shared_ptr<ChatSound>> fading_;  // left the map, still fading out
};

}  // namespace vedra
