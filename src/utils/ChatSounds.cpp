/*
 * Plays the sounds that chat nodes name in their payload, at most one per file name. The map
 * playing_ remembers what was asked for; an entry with a null channel is silent but kept, which is
 * how a loop outlasts a pause, or a time when sound is inactive, until resume starts it. The
 * callbacks run before the call returns, whether or not anything was heard.
 */
#include "utils/ChatSounds.h"

#include "App.h"
#include "framework/audio/SoundChannel.h"
#include "model/Node.h"
#include "utils/AssetManager.h"

namespace vedra {
namespace {

std::string filenameOf(const NodePtr& node) {
  if (!node || !node->nodePayload.is_object()) return "";
  auto it = node->nodePayload.find("filename");
  return it != node->nodePayload.end() && it->is_string() ? it->get<std::string>() : "";
}

int loopsOf(const NodePtr& node) {
  if (!node || !node->nodePayload.is_object()) return 0;
  auto it = node->nodePayload.find("loop");
  if (it == node->nodePayload.end()) return 0;
  // Every non-zero number counts the same: 3 gives -1 just as 1 or true does, while a text such as
  // "1" gives 0.
  bool loops = (it->is_number() && it->get<double>() != 0) || (it->is_boolean() && it->get<bool>());
  return loops ? -1 : 0;
}

}  // namespace

ChatSounds::~ChatSounds() {
  removeAllSounds();
}

void ChatSounds::playChatSound(const NodePtr& node, std::function<void()> played) {
  std::string name = filenameOf(node);
  int loops = loopsOf(node);
  if (!name.empty()) {
    if (auto old = playing_.find(name); old != playing_.end() && old->second.channel) {
      old->second.channel->stop();
    }
    std::shared_ptr<fw::SoundChannel> channel;
    if (app_.isSoundActive()) channel = app_.assets().playSound(name, 0, loops);
    // Stored even without a channel, so a loop asked for while sound is inactive can start at a
    // later resume.
    playing_[name] = Playing{channel, loops};
  }
  if (played) played();
}

void ChatSounds::fadeoutChatSounds(const NodePtr& node, std::function<void()> done) {
  std::string name = filenameOf(node);
  for (auto it = playing_.begin(); it != playing_.end();) {
    // A node without a file name ends every sound.
    if (name.empty() || it->first == name) {
      if (it->second.channel) it->second.channel->stop();
      it = playing_.erase(it);
    } else {
      ++it;
    }
  }
  if (done) done();
}

void ChatSounds::removeAllSounds() {
  for (auto& [name, sound] : playing_) {
    if (sound.channel) sound.channel->stop();
  }
  playing_.clear();
}

void ChatSounds::switchMusic(double, double) {
  app_.startMusic();
}

void ChatSounds::pause() {
  for (auto& [name, sound] : playing_) {
    if (sound.channel) sound.channel->stop();
    // The null channel is what resume looks for; the entry stays to keep its loops value.
    sound.channel.reset();
  }
}

void ChatSounds::resume() {
  if (!app_.isSoundActive()) return;
  for (auto& [name, sound] : playing_) {
    // One-shots that were cut off stay silent; loops go on.
    if (!sound.channel && sound.loops != 0) sound.channel = app_.assets().playSound(name, 0, -1);
  }
}

}  // namespace vedra
