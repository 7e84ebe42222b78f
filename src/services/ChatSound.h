#pragma once
// One story sound: the rain, a heartbeat or a knock that one `sound` node starts. It plays its
// file once or without end, fades in over the node's `fadein` seconds, and is faded out, silenced
// or stopped by the chat sounds that keep it. It tells "soundWasPlayed" the moment it starts, so
// the story never waits for a sound. Never on the display. UI thread only.
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "framework/audio/VolumeFade.h"
#include "framework/core/EventDispatcher.h"
#include "model/Node.h"

namespace fw {
class SoundChannel;
}

namespace vedra {

class SoundHost;

class ChatSound : public fw::EventDispatcher, public std::enable_shared_from_this<ChatSound> {
 public:
  static constexpr const char* EVENT_SOUNDPLAYED = "soundWasPlayed";
  // Runs when a sound that does not loop has played to its end (after it let go of its sound).
  using Ended = std::function<void(ChatSound&)>;

  ChatSound(SoundHost& host, NodePtr node, Ended ended = nullptr);
  ~ChatSound() override;
  ChatSound(const ChatSound&) = delete;
  ChatSound& operator=(const ChatSound&) = delete;

  // Starts the sound (the first time) and brings it to full volume: over the node's `fadein`
  // with the flag, at once without; it stays at 0 while sound is not active.
  void playSound(bool fadeIn = true);
  // Down to silence over seconds, then the sound stops; done runs then.
  void fadeOut(double seconds, std::function<void()> done = nullptr);
  // Silent at once; it keeps running, a loop loops on.
  void pauseMusic();
  // Stops the sound now.
  void dispose();

  double currentVolume() const { return current_volume; }
  bool isPlaying() const;
  const fw::SoundChannel* channel() const { return channel_.get(); }

  const NodePtr node;
  const nlohmann::json nodePayload;

 private:
  void applyVolume(double volume);

  SoundHost& host_;
  Ended ended_;
  std::shared_ptr<fw::SoundChannel> channel_;
  bool started_ = false;
  double current_volume = 0;
  fw::VolumeFade fade_;
};

}  // namespace vedra
