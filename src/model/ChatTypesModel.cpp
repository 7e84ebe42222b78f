/*
 * Holds the chat types in memory and switches the active one there and in the table. The
 * constructor's query ends in init, which turns the rows into types through fromRow and announces
 * INIT; until then the lookups return null. setTypeActive changes the list first, so getActiveType
 * gives the new type at once, while done waits for the table.
 */
#include "model/ChatTypesModel.h"

#include "model/Values.h"
#include "utils/connection/local/DBConnection.h"

namespace vedra {

ChatTypesModel::ChatTypesModel(ModelHost& host) : MainModel(host) {
  app.db().query("SELECT * FROM chat_types",
                 lifetime.wrap([this](std::optional<DBRows> rows) { init(std::move(rows)); }));
}

ChatTypePtr ChatTypesModel::fromRow(const DBRow& row) {
  auto type = std::make_shared<ChatType>();
  type->id = Values::toInteger(Values::member(row, "id"));
  type->name = Values::toText(Values::member(row, "name"));
  type->username_left = Values::toText(Values::member(row, "username_left"));
  type->username_right = Values::toText(Values::member(row, "username_right"));
  type->atlas = Values::toText(Values::member(row, "atlas"));
  type->active = Values::toInteger(Values::member(row, "active"));
  type->default_type = Values::toInteger(Values::member(row, "default_type"));
  type->payload = Values::toText(Values::member(row, "payload"));
  // Parsing without exceptions turns bad text into a value that is no object, so colors stays
  // empty and color() answers with its fallback.
  nlohmann::json parsed = nlohmann::json::parse(type->payload, nullptr, false);
  if (parsed.is_object()) {
    const nlohmann::json& colors = Values::member(parsed, "colors");
    // A payload {"colors": {"a": "#102030"}} gives the inner object; {"a": "#102030"} is the
    // palette itself.
    type->colors = colors.is_object() ? colors : parsed;
  }
  return type;
}

void ChatTypesModel::init(std::optional<DBRows> rows) {
  chatTypes_.clear();
  if (!rows) {
    app.log("ChatTypesModel: the chat types cannot be read", fw::LogLevel::Error);
  } else {
    for (const DBRow& row : *rows) {
      ChatTypePtr type = fromRow(row);
      // Parsed again because fromRow does not tell that the payload was unusable. The type is kept
      // all the same.
      if (!nlohmann::json::parse(type->payload, nullptr, false).is_object()) {
        app.log(fw::str("ChatTypesModel: chat type ", type->id,
                        " has no palette (its payload is no JSON object); default colours apply"),
                fw::LogLevel::Warning);
      }
      chatTypes_.push_back(std::move(type));
    }
  }
  dispatchEventWith(INIT);
}

ChatTypePtr ChatTypesModel::getActiveType() const {
  for (const ChatTypePtr& type : chatTypes_) {
    if (type->active == 1) return type;
  }
  return nullptr;
}

ChatTypePtr ChatTypesModel::getTypeById(int64_t id) const {
  for (const ChatTypePtr& type : chatTypes_) {
    if (type->id == id) return type;
  }
  return nullptr;
}

void ChatTypesModel::setTypeActive(int64_t id, std::function<void()> done) {
  if (!getTypeById(id)) {
    app.log(fw::str("ChatTypesModel: chat type ", id, " does not exist; the active one stays"),
            fw::LogLevel::Error);
    return;
  }
  // Writing every flag leaves exactly one active where ids are unique: for types 1, 2, 3 and id 2
  // they become 0, 1, 0.
  for (const ChatTypePtr& type : chatTypes_) type->active = type->id == id ? 1 : 0;
  // Switched on before the others are switched off: if the game stops in between, the table holds
  // two active types rather than none.
  app.db().exec("UPDATE chat_types SET active = 1 WHERE id = ?", DBParams::array({id}));
  app.db().exec("UPDATE chat_types SET active = 0 WHERE id <> ?", DBParams::array({id}),
                lifetime.wrap([done = std::move(done)](std::optional<int64_t>) {
                  if (done) done();
                }));
}

}  // namespace vedra
