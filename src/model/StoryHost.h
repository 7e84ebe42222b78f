#pragma once
// What the story engine needs from the application beyond what every model needs: the other
// models of the running game, its chat controller, the chat type it was started in, the event
// report to the server and the loaded sounds. App implements it; tests and the play tool
// implement it with the real models and no App. Every model pointer may be null (between the
// games of a reload, or before that model exists).
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "model/ChatType.h"
#include "model/ModelHost.h"

namespace vedra {

class AchievementsModel;
class ChatController;
class ChatTypesModel;
class LanguageModel;
class NodesModel;
class NotificationsModel;
class VariablesModel;

class StoryHost : public ModelHost {
 public:
  virtual LanguageModel* langModel() = 0;
  virtual VariablesModel* variablesModel() = 0;
  virtual ChatTypesModel* chatTypesModel() = 0;
  virtual AchievementsModel* achievementsModel() = 0;
  virtual NotificationsModel* notificationsModel() = 0;
  virtual NodesModel* nodesModel() = 0;
  virtual ChatController* chatController() = 0;

  // App's `activeChatType`: the chat type the running game was started in. It stays the same
  // until the next reload, also after a `chattype` node marked another one active.
  virtual ChatTypePtr activeChatType() = 0;
  // One game event for the server ("chapter_reached", "waiting_skipped", ...): the settings
  // model's saveEvent.
  virtual void saveEvent(const nlohmann::json& event) = 0;
  // Length of a loaded sound in ms; -1 when no sound of that name is loaded.
  virtual int64_t soundLengthMs(const std::string& name) = 0;
  // The configuration's share by which busy times of a minute or more are lengthened.
  virtual double waitingMultiplier() { return 0; }
  // Tells the player something in an information popup (the story cannot be stored); nothing
  // where no popup exists.
  virtual void showPopup(const std::string& /*text*/, const std::string& /*title*/) {}
  // Whether the player's reminders keep out of the night (the game's own option; the plain
  // engine schedules them as the story times them).
  virtual bool quietHours() { return false; }
};

}  // namespace vedra
