#pragma once
// The story's sounds as the chat controller starts and fades them (ChatSounds and BgMusic
// implement the two halves).
#include <functional>

#include "model/Node.h"

namespace vedra {

class IChatSounds {
 public:
  virtual ~IChatSounds() = default;
  // Plays the sound of a `sound` node; played runs as soon as it starts.
  virtual void playChatSound(const NodePtr& node, std::function<void()> played) = 0;
  // Fades the sounds a `soundoff` node names; done runs at once, without waiting for the fades.
  virtual void fadeoutChatSounds(const NodePtr& node, std::function<void()> done) = 0;
  virtual void removeAllSounds() = 0;
  // Changes the background music to the track the setting `bgsound` names.
  virtual void switchMusic(double fadeInSeconds, double fadeOutSeconds) = 0;
};

}  // namespace vedra
