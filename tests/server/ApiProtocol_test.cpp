/*
 * Checks both directions of the server's wire format. Incoming form fields hold Base64 of JSON and
 * are parsed into user info and optional data, or refused with an error text. Outgoing answers are
 * decoded with the game's own NetworkAnswer, so a change on one side that the other cannot read
 * shows up here.
 */
#include "server/ApiProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/Codecs.h"
#include "utils/connection/external/NetworkAnswer.h"

namespace vedra::server {
namespace {

using nlohmann::json;

std::string b64(const json& value) {
  return fw::codecs::base64Encode(value.dump());
}

const json USER = {{"env", "prod"}, {"os", "ios"}, {"lang", "en"}, {"app_id", "0a1b2c3d4e"}};

// Takes the base by value, so the shared USER stays as it is. Passing null sets the member to
// null; it does not remove it.
json with(json base, const char* key, json value) {
  base[key] = std::move(value);
  return base;
}

TEST(ApiProtocolTest, ParsesTheUserInfoAndTheOptionalData) {
  std::string error;
  auto request =
      ApiProtocol::parse({{"userdata", b64(USER)}, {"data", b64({{"kind", "x"}})}}, &error);
  ASSERT_TRUE(request) << error;
  EXPECT_EQ(request->user.os, "ios");
  EXPECT_EQ(request->user.lang, "en");
  EXPECT_EQ(request->user.appId, "0a1b2c3d4e");
  EXPECT_EQ(request->data, json({{"kind", "x"}}));

  // Before the first report: no language chosen, no id yet; no data at all.
  request = ApiProtocol::parse(
      {{"userdata", b64({{"env", "prod"}, {"os", "win"}, {"lang", nullptr}, {"app_id", ""}})}},
      &error);
  ASSERT_TRUE(request) << error;
  // A null language and an empty id both come out as absent values, so code using the request has
  // one condition to test.
  EXPECT_FALSE(request->user.lang);
  EXPECT_FALSE(request->user.appId);
  EXPECT_FALSE(request->data);
}

TEST(ApiProtocolTest, RefusesEveryMalformedField) {
  struct Case {
    const char* name;
    ApiProtocol::Fields fields;
  };
  // Fields keeps repeated names, which lets a duplicate reach the parser; it is refused even when
  // both copies are equal. A null env counts as a missing one, and an app_id must be text of the
  // right form.
  const std::vector<Case> cases = {
      {"no userdata", {{"data", b64(json::object())}}},
      {"userdata twice", {{"userdata", b64(USER)}, {"userdata", b64(USER)}}},
      {"userdata not Base64", {{"userdata", "not base64!"}}},
      {"userdata Base64 of text", {{"userdata", fw::codecs::base64Encode("hello")}}},
      {"userdata not an object", {{"userdata", b64({1, 2})}}},
      {"no env", {{"userdata", b64(with(USER, "env", nullptr))}}},
      {"unknown os", {{"userdata", b64(with(USER, "os", "beos"))}}},
      {"lang with a control character", {{"userdata", b64(with(USER, "lang", "d\x01"))}}},
      {"app_id not an id", {{"userdata", b64(with(USER, "app_id", "../../etc"))}}},
      {"app_id a number", {{"userdata", b64(with(USER, "app_id", 12345))}}},
      {"data not Base64", {{"userdata", b64(USER)}, {"data", "%%"}}},
      {"data twice", {{"userdata", b64(USER)}, {"data", b64({})}, {"data", b64({})}}},
      {"field too long", {{"userdata", std::string(ApiProtocol::MAX_FIELD_BYTES + 4, 'A')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(ApiProtocol::parse(c.fields, &error));
    // A refusal has to come with a reason, whichever check failed.
    EXPECT_FALSE(error.empty());
  }
}

TEST(ApiProtocolTest, AnswersDecodeAsTheGameReadsThem) {
  NetworkAnswer accepted = NetworkAnswer::decode(ApiProtocol::accept({{"skipcosts_max", 60}}));
  EXPECT_EQ(accepted.kind, NetworkAnswer::Kind::Accepted);
  EXPECT_EQ(accepted.value["skipcosts_max"], 60);
  EXPECT_TRUE(accepted.messageId.empty());

  // The reason travels in value["error"] and not as a message id.
  NetworkAnswer refused = NetworkAnswer::decode(ApiProtocol::refuse("data.os is not known"));
  EXPECT_EQ(refused.kind, NetworkAnswer::Kind::Refused);
  EXPECT_TRUE(refused.messageId.empty());  // nothing for the app to show
  EXPECT_EQ(refused.value["error"], "data.os is not known");
}

}  // namespace
}  // namespace vedra::server
