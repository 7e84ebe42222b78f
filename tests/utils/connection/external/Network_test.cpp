/*
 * Runs Network against a loopback server and checks what is sent and where each outcome goes: to
 * the callback, to a popup or nowhere. The fixture joins server, configuration, event loop,
 * recording host and front; send() issues a request and settle() turns the loop until no request
 * is active. Tests that need a request to stay in flight hold its path at the server and release
 * it later. Cases that change the configuration build a new front afterwards.
 */
#include "utils/connection/external/Network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/EventLoop.h"
#include "tests/utils/connection/external/NetworkFixtures.h"

namespace vedra {
namespace {

using nettest::b64json;
using nlohmann::json;

constexpr const char* SAVE_INFO = "devices/saveInfo";
constexpr const char* SAVE_EVENT = "devices/saveEvent";

// Member order matters: the configuration needs the server's address, and the front is built from
// the configuration, loop and host. Destruction runs in reverse, so the front goes while the loop
// and host still exist.
class NetworkTest : public ::testing::Test {
 protected:
  nettest::ApiServer server;
  nettest::ConfigScope config{server.base()};
  fw::EventLoop loop;
  nettest::RecordingHost host;
  std::unique_ptr<Network> network = makeNetwork();

  std::unique_ptr<Network> makeNetwork() {
    return std::make_unique<Network>(loop, host, config.conf(),
                                     nettest::quickOptions(config.conf()));
  }
  // Sends and waits until nothing is in flight; returns what reached the callback.
  std::vector<json> send(const std::string& path, std::optional<json> data, bool showLoader,
                         bool showError) {
    // Shared with the callback, so a call that comes after a timed-out wait still writes to live
    // memory.
    auto calls = std::make_shared<std::vector<json>>();
    network->sendRequest(
        path, std::move(data), [calls](const json& v) { calls->push_back(v); }, showLoader,
        showError);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    EXPECT_TRUE(settle());
    return *calls;
  }
  // Waits on the request list and not on a callback, since some answers end without one.
  bool settle() {
    return loop.runUntil([&] { return network->activeRequests().empty(); }, 15000);
  }
};

TEST_F(NetworkTest, BodyCarriesUserInfoAndDataAsBase64JsonBehindADoubleSlash) {
  json data = {{"kind", "chapter_reached"}, {"chapter_id", 1}, {"name", "Jürgen"}};
  ASSERT_EQ(send(SAVE_EVENT, data, false, false).size(), 1u);
  host.settings = json::object();  // before the first start chose a language and an id
  ASSERT_EQ(send("devices/fetchUnserespiele", std::nullopt, false, false).size(), 1u);

  auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  // The base ends in one slash and the path starts with none, so the front adds the second.
  EXPECT_EQ(received[0].path, "//devices/saveEvent");
  EXPECT_EQ(received[0].contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(received[0].json("userdata"),
            json({{"env", "prod"}, {"os", "win"}, {"lang", "de"}, {"app_id", "0123456789"}}));
  EXPECT_EQ(received[0].json("data"), data);

  EXPECT_EQ(received[1].path, "//devices/fetchUnserespiele");
  EXPECT_FALSE(received[1].has("data"));
  // Settings the host does not have are sent as null; the keys stay.
  EXPECT_EQ(received[1].json("userdata"),
            json({{"env", "prod"}, {"os", "win"}, {"lang", nullptr}, {"app_id", nullptr}}));
}

TEST_F(NetworkTest, BrokenUtf8InDataIsReplacedAndStillSent) {
  ASSERT_EQ(send(SAVE_EVENT, json{{"title", std::string("a\xff")}}, false, false).size(), 1u);
  // 0xff never occurs in valid UTF-8; it arrives as U+FFFD, the bytes EF BF BD.
  EXPECT_EQ(server.received().at(0).json("data"), json({{"title", "a\xEF\xBF\xBD"}}));
}

struct AnswerCase {
  const char* name;
  std::string body;
  bool showError;
  std::optional<json> callback;  // what the callback receives; nullopt: it is not called
  // The text after transl(), which the recording host marks with angle brackets: err_full becomes
  // "<err_full>".
  std::optional<std::string> popup;
  int stops;  // stopLoading calls (the loader is on in every case)
};

// An accepted answer goes to the callback and leaves the loader running. A refused one stops the
// loader and goes to the popup or, with showError off, to the callback. An undecided one also
// stops it, but with showError off it reaches nobody. A failed one either shows a popup and stops
// the loader, or hands its record to the callback with the loader still on.
TEST_F(NetworkTest, EachAnswerEndsInCallbackOrPopupByTheRules) {
  const json accepted = {{"success", true}, {"message", false}, {"skipcosts_max", 50}};
  const json refused = {{"success", false}, {"message", "err_full"}};
  const json record1521 = {{"con_error", 1521}};
  const json record1551 = {{"con_error", 1551}};
  const std::vector<AnswerCase> cases = {
      {"accepted", b64json(accepted), true, accepted, std::nullopt, 0},
      {"accepted with a line break", b64json(accepted) + "\r\n", false, accepted, std::nullopt, 0},
      {"accepted as 1", b64json({{"success", 1}}), false, json{{"success", 1}}, std::nullopt, 0},
      {"refused, shown", b64json(refused), true, std::nullopt, "<err_full>", 1},
      {"refused, to the caller", b64json(refused), false, refused, std::nullopt, 1},
      {"refused as 0 without message", b64json({{"success", 0}, {"message", false}}), true,
       std::nullopt, std::nullopt, 1},
      {"refused with empty message", b64json({{"success", false}, {"message", ""}}), true,
       std::nullopt, std::nullopt, 1},
      {"no success, shown", b64json({{"message", "err_odd"}}), true, std::nullopt, "<err_odd>", 1},
      {"odd success, silent", b64json({{"success", "yes"}, {"message", "err_odd"}}), false,
       std::nullopt, std::nullopt, 1},
      {"plain JSON", accepted.dump(), false, record1521, std::nullopt, 0},
      {"plain JSON, shown", accepted.dump(), true, std::nullopt, "<con_error_1571> (1521)", 1},
      {"empty body", "", false, record1521, std::nullopt, 0},
      {"Base64 of text", fw::codecs::base64Encode("hello"), false, record1521, std::nullopt, 0},
      {"Base64 of broken UTF-8", fw::codecs::base64Encode("\"\xff\""), false, record1521,
       std::nullopt, 0},
      {"Base64 of null", fw::codecs::base64Encode("null"), false, record1551, std::nullopt, 0},
      {"Base64 of an array", b64json({1, 2}), false, record1551, std::nullopt, 0},
      {"Base64 of null, shown", fw::codecs::base64Encode("null"), true, std::nullopt,
       "<con_error_1571> (1551)", 1},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned in place because the front keeps using this same object; counters and popups start
    // from zero for each case.
    host = nettest::RecordingHost();
    server.answerAll(c.body);
    std::vector<json> calls = send(SAVE_INFO, json::object(), true, c.showError);
    EXPECT_EQ(host.loadingStarted, 1);
    EXPECT_EQ(host.loadingStopped, c.stops);
    ASSERT_EQ(calls.size(), c.callback ? 1u : 0u);
    if (c.callback) {
      EXPECT_EQ(calls[0], *c.callback);
    }
    ASSERT_EQ(host.popups.size(), c.popup ? 1u : 0u);
    if (c.popup) {
      EXPECT_EQ(host.popups[0], *c.popup);
      EXPECT_EQ(host.titles[0], "Info");
    }
  }
}

TEST_F(NetworkTest, TransportFailuresBecomeFailureRecordsOrOnePopup) {
  nettest::SilentServer silent;
  // Only the status changes: the body is still the default accepted answer, so the 500 alone must
  // cause the failure.
  server.answerStatus("//devices/saveInfo", 500);
  struct Case {
    const char* name;
    std::string base;
    bool allowHttp;
    int code;
  };
  const std::vector<Case> cases = {
      {"refused port", "http://127.0.0.1:" + std::to_string(nettest::refusedPort()) + "/", true,
       1571},
      {"server that never answers", silent.base(), true, 1571},
      {"HTTP 500", server.base(), true, 1571},
      {"plain http not allowed", server.base(), false, 1561},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The end of this scope resets the configuration instead of restoring the fixture's server, so
    // the scope must come before makeNetwork() in each round.
    nettest::ConfigScope scope(c.base, c.allowHttp);
    network = makeNetwork();
    host = nettest::RecordingHost();
    // Both at once (the same path at the head of the list is sent again): curl's low-speed
    // check takes several seconds to give up on the silent server, once for both.
    std::vector<json> silentCalls, popupCalls;
    network->sendRequest(
        SAVE_INFO, json::object(), [&](const json& v) { silentCalls.push_back(v); }, true, false);
    network->sendRequest(
        SAVE_INFO, json::object(), [&](const json& v) { popupCalls.push_back(v); }, true, true);
    ASSERT_TRUE(settle());
    EXPECT_EQ(silentCalls, std::vector<json>{json({{"con_error", c.code}})});
    EXPECT_TRUE(popupCalls.empty());
    EXPECT_EQ(host.popups,
              std::vector<std::string>{"<con_error_1571> (" + std::to_string(c.code) + ")"});
    EXPECT_EQ(host.loadingStarted, 2);
    EXPECT_EQ(host.loadingStopped, 1);  // only the request that showed its failure
  }
}

TEST_F(NetworkTest, AThrowingCallbackGetsTheUnusableRecordOnce) {
  auto calls = std::make_shared<std::vector<json>>();
  network->sendRequest(
      SAVE_INFO, std::nullopt,
      [calls](const json& v) {
        calls->push_back(v);
        (void)v.at("success").get<std::string>();  // a type fault on every value
      },
      false, false);
  ASSERT_TRUE(settle());
  // The accepted answer makes the first call throw, which brings the 1551 record. That has no
  // "success" and makes the second call throw too, but no third call follows.
  ASSERT_EQ(calls->size(), 2u);
  EXPECT_EQ((*calls)[0]["success"], true);
  EXPECT_EQ((*calls)[1], json({{"con_error", 1551}}));

  network->sendRequest(
      SAVE_INFO, std::nullopt, [](const json&) { throw std::runtime_error("broken"); }, true, true);
  ASSERT_TRUE(settle());
  EXPECT_EQ(host.popups, std::vector<std::string>{"<con_error_1571> (1551)"});
  // An accepted answer alone would not stop the loader; this stop comes with the popup.
  EXPECT_EQ(host.loadingStopped, 1);
}

TEST_F(NetworkTest, EventsInQuickSuccessionAreAllSent) {
  int answered = 0;
  for (int i = 0; i < 3; ++i) {
    network->sendRequest(
        SAVE_EVENT, json{{"kind", "social_reached"}}, [&](const json&) { ++answered; }, false,
        false);
  }
  // Counted before the loop turns. The path is at the head of the list, so its repeats are let
  // through.
  EXPECT_EQ(network->activeRequests().size(), 3u);
  ASSERT_TRUE(settle());
  EXPECT_EQ(answered, 3);
  EXPECT_EQ(server.received().size(), 3u);
}

// A request is dropped when its path is already listed but not at the head. With [saveInfo,
// saveEvent] event 2 is dropped; once saveInfo has left, saveEvent is the head and event 3 goes
// out.
TEST_F(NetworkTest, APathInFlightBehindAnotherPathIsDropped) {
  server.hold("//devices/saveInfo");
  server.hold("//devices/saveEvent");
  std::vector<std::string> answered;
  auto sendAs = [&](const char* path, const char* tag) {
    network->sendRequest(
        path, json::object(), [&answered, tag](const json&) { answered.push_back(tag); }, false,
        false);
  };
  sendAs(SAVE_INFO, "report");
  sendAs(SAVE_EVENT, "event 1");
  sendAs(SAVE_EVENT, "event 2");  // behind the report: dropped
  EXPECT_EQ(network->activeRequests(), (std::vector<std::string>{SAVE_INFO, SAVE_EVENT}));
  ASSERT_TRUE(server.waitForRequests(2));

  server.release("//devices/saveInfo");
  ASSERT_TRUE(loop.runUntil([&] { return network->activeRequests().size() == 1; }));
  sendAs(SAVE_EVENT, "event 3");  // its path is at the head now
  EXPECT_EQ(network->activeRequests(), (std::vector<std::string>{SAVE_EVENT, SAVE_EVENT}));
  server.release("//devices/saveEvent");
  ASSERT_TRUE(settle());

  // Events 1 and 3 are in flight together, so their order is not fixed.
  std::sort(answered.begin(), answered.end());
  EXPECT_EQ(answered, (std::vector<std::string>{"event 1", "event 3", "report"}));
  EXPECT_EQ(server.received().size(), 3u);
}

TEST_F(NetworkTest, AFailedPathCanBeSentAgainAtOnce) {
  nettest::ConfigScope scope("http://127.0.0.1:" + std::to_string(nettest::refusedPort()) + "/");
  network = makeNetwork();
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A dropped second attempt would return an empty list here instead of the record.
    EXPECT_EQ(send(SAVE_INFO, std::nullopt, false, false),
              std::vector<json>{json({{"con_error", 1571}})});
  }
}

TEST_F(NetworkTest, DroppingTheFrontAbandonsRequestsInFlight) {
  server.hold("//devices/saveInfo");
  bool called = false;
  network->sendRequest(
      SAVE_INFO, std::nullopt, [&](const json&) { called = true; }, false, false);
  // Makes sure the request has reached the server before the front goes away.
  ASSERT_TRUE(server.waitForRequests(1));
  EXPECT_EQ(Network::getInstance(), network.get());
  network.reset();
  EXPECT_EQ(Network::getInstance(), nullptr);
  server.release("//devices/saveInfo");
  // The condition is never true, so the loop turns for the whole time and a late answer gets its
  // chance to call back.
  loop.runUntil([] { return false; }, 200);
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace vedra
