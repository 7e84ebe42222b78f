/*
 * Starts, fades and stops the story's sounds, kept in a map by node id. A sound told to fade
 * leaves the map for a separate set that keeps it alive until it is silent, so its id is free
 * again at once. Music changes are passed to the music player.
 */
#include "services/ChatSounds.h"

#include <cmath>
#include <vector>

#include "services/ChatSound.h"
#include "utils/BgMusic.h"

namespace vedra {
namespace {

// The `sound` node a `soundoff` node names; 0 for all of them.
int64_t fadeSoundOf(const Node& node) {
  double id = node.number("fadesound", 0);
  // A number that is not finite cannot be converted to an id and counts as 0, which stands for all
  // sounds.
  return std::isfinite(id) ? static_cast<int64_t>(id) : 0;
}

}  // namespace

ChatSounds::~ChatSounds() {
  removeAllSounds();
}

void ChatSounds::playChatSound(const NodePtr& node, std::function<void()> played) {
  if (!node) {
    if (played) played();
    return;
  }
  // The same node delivered again replaces its own sound instead of doubling it.
  removeChatSound(node->id);
  auto sound = std::make_shared<ChatSound>(
      host_, node, [this](ChatSound& ended) { removeChatSound(ended.node->id); });
  chatSounds_[node->id] = sound;
  // The id is known just after the listener is added, so the callback reads it through this shared
  // slot to remove itself.
  auto listener = std::make_shared<fw::EventDispatcher::ListenerId>(0);
  *listener = sound->addEventListener(
      ChatSound::EVENT_SOUNDPLAYED,
      [played = std::move(played), listener, raw = sound.get()](fw::Event&) mutable {
        raw->removeEventListener(ChatSound::EVENT_SOUNDPLAYED, *listener);
        if (played) std::exchange(played, nullptr)();
      });
  sound->playSound(true);
}

void ChatSounds::fadeoutChatSounds(const NodePtr& node, std::function<void()> done) {
  const int64_t which = node ? fadeSoundOf(*node) : 0;
  const double seconds = node ? node->seconds("fadeout") : 0;
  std::vector<std::shared_ptr<ChatSound>> leaving;
  for (auto it = chatSounds_.begin(); it != chatSounds_.end();) {
    if (which == 0 || it->first == which) {
      leaving.push_back(it->second);
      it = chatSounds_.erase(it);
    } else {
      ++it;
    }
  }
  // Started after the map walk is over, as the fades' callbacks change the sets.
  for (const auto& sound : leaving) {
    fading_.insert(sound);
    sound->fadeOut(seconds, [this, raw = sound.get()] {
      std::erase_if(fading_, [raw](const auto& s) { return s.get() == raw; });
    });
  }
  // Called at once: the story does not wait for the fade to end.
  if (done) done();
}

void ChatSounds::removeAllSounds() {
  // Emptied before the sounds stop, so a callback that comes back here finds nothing left to
  // remove.
  auto kept = std::move(chatSounds_);
  auto fading = std::move(fading_);
  chatSounds_.clear();
  fading_.clear();
  for (auto& [id, sound] : kept) sound->dispose();
  for (const auto& sound : fading) sound->dispose();
}

void ChatSounds::switchMusic(double fadeInSeconds, double fadeOutSeconds) {
  if (music_) music_->switchSound(fadeInSeconds, fadeOutSeconds);
}

void ChatSounds::startChatSounds() {
  for (auto& [id, sound] : chatSounds_) sound->playSound(false);
}

void ChatSounds::pauseChatSounds() {
  for (auto& [id, sound] : chatSounds_) sound->pauseMusic();
}

void ChatSounds::removeChatSound(int64_t nodeId) {
  auto it = chatSounds_.find(nodeId);
  if (it == chatSounds_.end()) return;
  // The local pointer keeps the sound alive until dispose returns.
  auto sound = std::move(it->second);
  chatSounds_.erase(it);
  sound->dispose();
}

}  // namespace vedra
