#pragma once
// The chat types, exactly one of which is active; a `chattype` node switches between them and
// the app then reloads in the new look. UI thread only.
#include <functional>
#include <optional>
#include <vector>

#include "model/ChatType.h"
#include "model/MainModel.h"
#include "utils/connection/local/DBTypes.h"

namespace vedra {

class ChatTypesModel : public MainModel {
 public:
  explicit ChatTypesModel(ModelHost& host);

  void init(std::optional<DBRows> rows);

  // The first chat type marked active, or null (start-up needs one).
  ChatTypePtr getActiveType() const;
  ChatTypePtr getTypeById(int64_t id) const;
  // Marks that type active and every other inactive, in memory and then in the table (first
  // the row of the type, then all others); done runs after the second update. An id that
  // names no chat type changes nothing and is logged: the game must never be left without an
  // active type. done does not run then.
  void setTypeActive(int64_t id, std::function<void()> done = {});

  const std::vector<ChatTypePtr>& chatTypes() const { return chatTypes_; }
  void setChatTypes(std::vector<ChatTypePtr> types) { chatTypes_ = std::move(types); }

  // The row as a chat type, its palette parsed.
  static ChatTypePtr fromRow(const DBRow& row);

 private:
  std::vector<ChatTypePtr> chatTypes_;
};

}  // namespace vedra
