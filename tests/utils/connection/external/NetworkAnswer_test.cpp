/*
 * Calls NetworkAnswer::decode directly, with no server or event loop, and checks the kind, code,
 * message id and value it returns. A table of hand-written bodies pins the borders between
 * accepted, refused, undecided and failed answers, a second test tells failure records from other
 * values, and the last replays stored inputs from the directory VEDRA_ANSWER_CORPUS. The tests
 * share no state.
 */
#include "utils/connection/external/NetworkAnswer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/Codecs.h"

namespace vedra {
namespace {

using Kind = NetworkAnswer::Kind;
using nlohmann::json;

std::string b64(const std::string& text) {
  return fw::codecs::base64Encode(text);
}

// A body that does not yield exactly one JSON value fails with 1521; JSON that parses but is not
// an object fails with 1551. So "{} {}" gives 1521 and 42 gives 1551. Inside an object success
// counts by value: true and 1.0 accept, false and 0 refuse, 2 or the text "true" leaves the answer
// undecided.
TEST(NetworkAnswerTest, DecodesAndClassifiesAnswerBodies) {
  struct Case {
    const char* name;
    std::string body;
    Kind kind;
    int code;
    std::string messageId;
  };
  const std::vector<Case> cases = {
      {"accepted", b64(R"({"success":true,"message":false})"), Kind::Accepted, 0, ""},
      {"accepted as 1.0", b64(R"({"success":1.0})"), Kind::Accepted, 0, ""},
      {"refused with message", b64(R"({"success":false,"message":"err_x"})"), Kind::Refused, 0,
       "err_x"},
      {"refused as 0, message not a text", b64(R"({"success":0,"message":7})"), Kind::Refused, 0,
       ""},
      {"success of another kind", b64(R"({"success":"true"})"), Kind::Undecided, 0, ""},
      {"success 2", b64(R"({"success":2})"), Kind::Undecided, 0, ""},
      {"no success", b64(R"({"message":"m"})"), Kind::Undecided, 0, "m"},
      {"blanks around Base64", "  " + b64(R"({"success":true})") + "\n", Kind::Accepted, 0, ""},
      {"not Base64", R"({"success":true})", Kind::Failed, 1521, ""},
      {"Base64 of truncated JSON", b64(R"({"success":tr)"), Kind::Failed, 1521, ""},
      {"Base64 of two values", b64("{} {}"), Kind::Failed, 1521, ""},
      {"Base64 of nothing", "", Kind::Failed, 1521, ""},
      {"Base64 of null", b64("null"), Kind::Failed, 1551, ""},
      {"Base64 of a number", b64("42"), Kind::Failed, 1551, ""},
      {"Base64 of a text", b64("\"ok\""), Kind::Failed, 1551, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkAnswer answer = NetworkAnswer::decode(c.body);
    EXPECT_EQ(answer.kind, c.kind);
    EXPECT_EQ(answer.code, c.code);
    EXPECT_EQ(answer.messageId, c.messageId);
    EXPECT_EQ(answer.kind == Kind::Failed, !answer.problem.empty());
    if (answer.kind != Kind::Failed) {
      EXPECT_TRUE(answer.value.is_object());
    }
  }
}

TEST(NetworkAnswerTest, FailureRecordsAreRecognised) {
  EXPECT_TRUE(NetworkAnswer::isFailureRecord(NetworkAnswer::failureRecord(1571)));
  EXPECT_EQ(NetworkAnswer::failureRecord(1561), json({{"con_error", 1561}}));
  EXPECT_FALSE(NetworkAnswer::isFailureRecord(json({{"success", false}})));
  // A default json is null, so the check must cope with a value that has no keys.
  EXPECT_FALSE(NetworkAnswer::isFailureRecord(json()));
}

// The fuzzer's corpus, replayed the way the fuzzer feeds it (each input as the body and as
// Base64 of it): every input it kept must still decode to a consistent answer.
TEST(NetworkAnswerTest, FuzzCorpusDecodesWithoutFault) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(fs::is_directory(VEDRA_ANSWER_CORPUS));
  auto check = [](const std::string& body) {
    NetworkAnswer answer = NetworkAnswer::decode(body);
    if (answer.kind == Kind::Failed) {
      EXPECT_TRUE(answer.code == 1521 || answer.code == 1551);
    } else {
      EXPECT_TRUE(answer.value.is_object());
      (void)answer.value.dump();  // what was accepted can be written out again
    }
  };
  size_t files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(VEDRA_ANSWER_CORPUS)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    check(body);
    // Encoded, the same bytes get past the Base64 step and reach the JSON parser.
    check(b64(body));
    ++files;
  }
  // An empty directory would otherwise pass without checking anything.
  EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace vedra
