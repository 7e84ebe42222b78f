// Reading what the update server sends, without trusting it.
#include "utils/UpdateFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/Codecs.h"
#include "tests/support/Ed25519Key.h"

namespace vedra::update {
namespace {

// Feeds hand-written inputs to the functions that read an update and checks both what they accept
// and what they refuse. The manifest reader keeps a malformed entry in its place, while the patch
// reader turns down the whole patch over a bad version or statement. Separate checks cover paths,
// the database actions open to a patch, and signatures over the exact bytes received. The last
// test runs stored corpus files through both parsers, where a refusal must come with an error
// text. The tests share no state, so they can run in any order.
TEST(UpdateFormatTest, TheManifestIsAListAndItsEntriesAreReadTolerantly) {
  std::string error;
  EXPECT_FALSE(parseManifest("{\"app_version\": 5}", &error));
  EXPECT_NE(error.find("not a list"), std::string::npos) << error;
  EXPECT_FALSE(parseManifest("[1, 2", &error));
  EXPECT_FALSE(parseManifest("", &error));

  auto entries = parseManifest(
      R"([{"app_version": "6", "restart_required": 1, "update_path": "p6", "update_config": "c"},
          7, {"app_version": "seven"}, {"app_version": 5.5}])");
  // Four elements in, four entries out: a malformed one keeps its position. ASSERT ends the test
  // here on a mismatch, so the indexing below never runs past the end.
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 4u);
  EXPECT_EQ((*entries)[0].app_version, 6);
  EXPECT_TRUE((*entries)[0].restart_required);
  EXPECT_EQ((*entries)[0].update_path, "p6");
  // NaN compares false with every number, so a "greater than" test on the version fails by itself.
  EXPECT_TRUE(std::isnan((*entries)[1].app_version));  // no object: never newer
  EXPECT_TRUE(std::isnan((*entries)[2].app_version));
  EXPECT_EQ((*entries)[3].app_version, 5.5);
  EXPECT_FALSE((*entries)[3].restart_required);
}

TEST(UpdateFormatTest, APatchFileNeedsAVersionAndStatementsThatAreTexts) {
  struct Case {
    const char* json;
    bool ok;
  };
  // A single wrong statement, such as the 2 after "SELECT 1", refuses the whole patch, and so does
  // a malformed sha256.
  const std::vector<Case> cases = {
      {R"({"app_version": 5})", true},
      {R"({"app_version": "5", "database": []})", true},
      {R"([])", false},
      {R"({"database": ["SELECT 1"]})", false},
      {R"({"app_version": 5, "database": "DELETE FROM nodes"})", false},
      {R"({"app_version": 5, "database": ["SELECT 1", 2]})", false},
      {R"({"app_version": 5, "files": [{"path": "a", "target": "b", "sha256": "xyz"}]})", false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(parsePatchFile(c.json, &error).has_value(), c.ok) << c.json << ": " << error;
  }
  // The J delimiter is needed because the SQL text contains a parenthesis followed by a quote,
  // which would end a plain raw string early.
  auto patch = parsePatchFile(R"J({"app_version": 6, "datetime": "2025-06-01 12:00:00",
      "files": [{"path": "a.png", "target": "files/a.png", "sha256": "ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123456789"},
                {"path": 3, "target": "files/x"}, "junk"],
      "database": ["INSERT INTO texts (identifier) VALUES ('x')"],
      "new_content": true, "last_id": "12", "connected_id": 500, "start_id": 500.5})J");
  ASSERT_TRUE(patch);
  EXPECT_EQ(patch->datetime, "2025-06-01 12:00:00");
  // Of three file entries one is left: a path that is a number and an entry that is no object are
  // dropped without refusing the patch.
  ASSERT_EQ(patch->files.size(), 1u);
  // The digest is given as "ABCDEF..." and comes back in lower case, so later comparisons need
  // only one spelling.
  EXPECT_EQ(patch->files[0].sha256.substr(0, 6), "abcdef");
  EXPECT_EQ(patch->database.size(), 1u);
  EXPECT_TRUE(patch->new_content);
  EXPECT_EQ(patch->last_id, 12);
  EXPECT_EQ(patch->connected_id, 500);
  EXPECT_EQ(patch->start_id, -1);  // no whole number
}

TEST(UpdateFormatTest, PathsMustStayBelowTheirFolder) {
  // Two dots count only as a whole path segment: "..a" and "b..c" are ordinary names.
  for (const char* inside : {"files/a.png", "a", "files/./a.png", "files/..a", "dir/b..c/d"}) {
    EXPECT_TRUE(isRelativeInside(inside)) << inside;
    EXPECT_TRUE(isUrlPathInside(inside)) << inside;
  }
  for (const char* outside :
       {"", "/etc/passwd", "..", "../x", "files/../../x", "files/..", "a\\..\\b", "a\nb"}) {
    EXPECT_FALSE(isRelativeInside(outside)) << outside;
  }
  // These are asked of the URL check alone: a scheme, a query or a fragment would change which
  // address is fetched.
  for (const char* address : {"https://elsewhere/x", "a?b=1", "a#top"}) {
    EXPECT_FALSE(isUrlPathInside(address)) << address;
  }
  // The explicit length keeps the zero byte; built from the bare literal, the string would end at
  // "a", which is accepted above.
  EXPECT_FALSE(isRelativeInside(std::string("a\0b", 3)));
}

TEST(UpdateFormatTest, OnlyTheStorysTablesAreOpenToAPatch) {
  using Kind = DBAction::Kind;
  struct Case {
    DBAction action;
    bool allowed;
  };
  // The settings table is decided by column: version may be updated, premium_currency only read.
  // SQLite ignores case in function names, hence the upper-case entry.
  const std::vector<Case> cases = {
      {{Kind::Insert, "nodes", "", ""}, true},
      {{Kind::Update, "texts", "text", ""}, true},
      {{Kind::Delete, "chat_types", "", ""}, true},
      {{Kind::Read, "ads", "id", ""}, true},
      {{Kind::Select, "", "", ""}, true},
      {{Kind::Function, "", "", "replace"}, true},
      {{Kind::Update, "settings", "version", ""}, true},
      {{Kind::Read, "settings", "premium_currency", ""}, true},
      {{Kind::Update, "settings", "premium_currency", ""}, false},
      {{Kind::Insert, "settings", "", ""}, false},
      {{Kind::Delete, "settings", "", ""}, false},
      {{Kind::Read, "sqlite_master", "sql", ""}, false},
      {{Kind::Insert, "logs", "", ""}, false},
      {{Kind::CreateTable, "extra", "", ""}, false},
      {{Kind::DropTable, "nodes", "", ""}, false},
      {{Kind::AlterTable, "nodes", "", ""}, false},
      {{Kind::CreateIndex, "nodes", "", "i"}, false},
      {{Kind::DropIndex, "nodes", "", "i"}, false},
      {{Kind::Pragma, "", "", "key"}, false},
      {{Kind::Function, "", "", "load_extension"}, false},
      {{Kind::Function, "", "", "FTS3_TOKENIZER"}, false},
      {{Kind::Function, "", "", "readfile"}, false},
      {{Kind::Other, "stolen.db", "", "stolen"}, false},  // attach, detach, triggers, views
  };
  for (const Case& c : cases) {
    EXPECT_EQ(allowedInPatch(c.action), c.allowed)
        << int(c.action.kind) << " " << c.action.table << "." << c.action.column << " "
        << c.action.detail;
  }
}

TEST(UpdateFormatTest, SignaturesAreCheckedWithTheConfiguredKey) {
  testsupport::Ed25519Key key;
  testsupport::Ed25519Key other;
  const std::string data = "[{\"app_version\": 5}]";
  const std::string sig = key.sign(data);
  std::string error;
  EXPECT_TRUE(verifySignature(key.publicKeyBase64(), data, sig, &error)) << error;
  // A signature may come as raw bytes or as base64 text with a trailing newline.
  EXPECT_TRUE(verifySignature(key.publicKeyBase64(), data, fw::codecs::base64Encode(sig) + "\n"));
  // One added space leaves the JSON's meaning alone but must still fail, since the signature
  // covers bytes.
  EXPECT_FALSE(verifySignature(key.publicKeyBase64(), data + " ", sig));
  EXPECT_FALSE(verifySignature(other.publicKeyBase64(), data, sig));
  EXPECT_FALSE(verifySignature(key.publicKeyBase64(), data, sig.substr(1)));
  EXPECT_FALSE(verifySignature(key.publicKeyBase64(), data, ""));
  EXPECT_FALSE(verifySignature("not a key", data, sig, &error));
  EXPECT_NE(error.find("32 bytes"), std::string::npos) << error;
}

// The fuzzers' corpora are read on every test run, without libFuzzer.
TEST(UpdateFormatTest, FuzzCorporaAreReadWithoutFault) {
  namespace fs = std::filesystem;
  size_t files = 0;
  for (const char* corpus : {"manifest", "patch"}) {
    const fs::path dir = fs::path(VEDRA_TEST_SOURCE_DIR) / "fuzz/corpus" / corpus;
    // Checked first because directory_iterator throws on a missing folder.
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      // The extra parentheses stop this from being parsed as a function declaration.
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      SCOPED_TRACE(entry.path().string());
      std::string error;
      if (!parseManifest(bytes, &error)) EXPECT_FALSE(error.empty());
      // Cleared so that a message left by parseManifest can't satisfy the check on parsePatchFile.
      error.clear();
      auto patch = parsePatchFile(bytes, &error);
      if (patch) {
        EXPECT_TRUE(std::isfinite(patch->app_version));
      } else {
        EXPECT_FALSE(error.empty());
      }
      ++files;
    }
  }
  // Without this count, empty corpus folders would let the test pass having read nothing.
  EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace vedra::update
