#pragma once
// The story's sounds (rain, a heartbeat, a phone ringing) and the switch of the background
// music, as the chat controller starts and fades them. Survives reloads with the app; sounds
// only play while App::isSoundActive(). UI thread only.
#include <map>
#include <memory>
#include <string>

#include "control/IChatSounds.h"

namespace fw {
class SoundChannel;
}

namespace vedra {

class App;

class ChatSounds : public IChatSounds {
 public:
  explicit ChatSounds(App& app) : app_(app) {}
  ~ChatSounds() override;

  void playChatSound(const NodePtr& node, std::function<void()> played) override;
  void fadeoutChatSounds(const NodePtr& node, std::function<void()> done) override;
  void removeAllSounds() override;
  void switchMusic(double fadeInSeconds, double fadeOutSeconds) override;

  // Background and foreground: looping sounds stop and start again from their beginning.
  void pause();
  void resume();

 private:
  struct Playing {
    std::shared_ptr<fw::SoundChannel> channel;
    int loops = 0;
  };
  App& app_;
  std::map<std::string, Playing> playing_;
};

}  // namespace vedra
