// The command line as authors and the build run it: exit codes and messages on stderr.
#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "StoryFixture.h"

namespace vedra::story {
namespace {

struct Outcome {
  int code = -1;
  std::string output;  // stdout and stderr together
};

Outcome run(const std::string& arguments) {
  Outcome result;
  FILE* pipe = popen((std::string(VEDRA_STORY_BIN) + " " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int status = pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(VedraStory, HelpListsTheCommandsAndExitCodes) {
  const Outcome help = run("--help");
  EXPECT_EQ(help.code, 0);
  for (const char* part : {"build", "check", "Exit codes", "3  the database"})
    EXPECT_NE(help.output.find(part), std::string::npos) << part << "\n" << help.output;
  EXPECT_EQ(run("build").code, 2);
  EXPECT_EQ(run("frobnicate").code, 2);
}

TEST(VedraStory, ChecksAndBuildsWithTheDocumentedExitCodes) {
  test::StoryFixture fixture;
  fixture.copy("basic");
  const std::string out = fixture.output();
  const Outcome check = run("check " + fixture.storyDir());
  EXPECT_EQ(check.code, 0) << check.output;
  EXPECT_EQ(run("build " + fixture.storyDir() + " -o " + out + " --key 0011").code, 2);
  const Outcome build = run("build " + fixture.storyDir() + " -o " + out);
  EXPECT_EQ(build.code, 0) << build.output;
  EXPECT_NE(build.output.find("12 nodes"), std::string::npos) << build.output;
  EXPECT_TRUE(std::filesystem::exists(out));

  // An output path inside a file cannot be written.
  const Outcome blocked = run("build " + fixture.storyDir() + " -o " + out + "/inside.db");
  EXPECT_EQ(blocked.code, 3) << blocked.output;
}

TEST(VedraStory, MalformedYamlFailsWithItsPlaceAndWritesNothing) {
  test::StoryFixture fixture;
  fixture.copy("broken/tables.yaml");
  fixture.copy("broken/malformed.yaml");
  const std::string out = fixture.output();
  const Outcome check = run("check " + fixture.storyDir());
  EXPECT_EQ(check.code, 1);
  EXPECT_NE(check.output.find("/malformed.yaml:6:10: error: YAML syntax: "), std::string::npos)
      << check.output;
  const Outcome build = run("build " + fixture.storyDir() + " -o " + out);
  EXPECT_EQ(build.code, 1);
  EXPECT_NE(build.output.find("/malformed.yaml:6:10: error: YAML syntax: "), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(std::filesystem::exists(fixture.storyDir() + "/ids.lock"));
}

std::string testSha256(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  std::string hex;
  for (unsigned char c : digest) {
    static const char* digits = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What cannot become a content update is refused with its reason, and nothing is written: no
// patch file, no manifest entry, and a manifest that is there stays as it was.
TEST(VedraStory, PatchRefusesWhatNoGameCouldTakeAndWritesNothing) {
  namespace fs = std::filesystem;
  test::StoryFixture fixture;
  fixture.copy("basic");
  const std::string shipped = fixture.output();
  ASSERT_EQ(run("build " + fixture.storyDir() + " -o " + shipped + " --stamp '2025-01-01 00:00:00'")
                .code,
            0);
  const std::string lock = fixture.storyDir() + "/ids.lock";
  const std::string lockBefore = fileText(lock);
  const std::string updates = fixture.root() + "/updates";
  const std::string channel = fixture.root() + "/prod";
  fs::create_directories(updates);
  fs::create_directories(channel);
  std::ofstream(fixture.root() + "/not-a-db") << "plain text";
  fs::create_directories(fixture.root() + "/odd");
  std::ofstream(fixture.root() + "/odd/bad name.png") << "png";
  std::ofstream(fixture.root() + "/key.pem") << "-----BEGIN PRIVATE KEY-----\nAAAA\n";
  auto chapter = [](const std::string& continues) {
    return "chapter: 2\n" + continues +
           "nodes:\n  - label: later\n    type: text\n    entry: true\n"
           "    text_id: {de: \"Später.\", en: \"Later.\"}\n    children: [done]\n"
           "  - label: done\n    type: chapterend\n";
  };
  struct Case {
    const char* what;
    std::string source;  // chapter2.yaml of the update
    std::string extra;   // more arguments
    int code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"unknown node", chapter("continues: nowhere\n"), "", 1,
       "`continues` names `nowhere`, which is no node of the story"},
      {"empty list", chapter("continues: []\n"), "", 1, "names at least one node"},
      {"no nodes", "chapter: 3\ncontinues: finish\nnodes: []\n", "", 1, "needs nodes of its own"},
      // Checked as a build is: a child naming no node would reach the players as null.
      {"unknown child",
       "chapter: 2\ncontinues: finish\nnodes:\n  - label: later\n    type: text\n"
       "    entry: true\n    text_id: {de: \"S\", en: \"L\"}\n    children: [nowhere]\n",
       "", 1, "child `nowhere` of `later` names no node"},
      {"bad stamp", chapter("continues: finish\n"), "--stamp yesterday", 2, "--stamp takes"},
      {"old version", chapter("continues: finish\n"), "--version 1", 2, "is not above the version"},
      // A running game keeps the rows it holds unless the patch's are newer.
      {"old stamp", chapter("continues: finish\n"), "--stamp '2025-01-01 00:00:00'", 2,
       "is not later than the rows"},
      {"no key", chapter("continues: finish\n"), "--sign " + fixture.root() + "/missing.pem", 2,
       "cannot read the key"},
      {"not a key", chapter("continues: finish\n"), "--sign " + fixture.root() + "/key.pem", 2,
       "holds no Ed25519 private key"},
      {"odd file name", chapter("continues: finish\n"), "--files " + fixture.root() + "/odd", 1,
       "`bad name.png` is not a plain file name"},
      {"no files folder", chapter("continues: finish\n"), "--files " + fixture.root() + "/none", 1,
       "is not a folder"},
      {"missing database", chapter("continues: finish\n"),
       "--from " + fixture.root() + "/missing.db", 3, "missing.db"},
      {"not a database", chapter("continues: finish\n"), "--from " + fixture.root() + "/not-a-db",
       3, "not-a-db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(updates + "/chapter2.yaml", std::ios::trunc) << c.source;
    const std::string from = c.extra.rfind("--from", 0) == 0 ? "" : "--from " + shipped + " ";
    const Outcome patch = run("patch " + from + fixture.storyDir() + " " + updates + " -o " +
                              channel + "/chapter2 " + c.extra);
    EXPECT_EQ(patch.code, c.code) << patch.output;
    EXPECT_NE(patch.output.find(c.message), std::string::npos) << patch.output;
    EXPECT_FALSE(fs::exists(channel + "/chapter2/patch.json"));
    EXPECT_FALSE(fs::exists(channel + "/app_update.json"));
    EXPECT_EQ(fileText(lock), lockBefore);
  }

  // Two chapters that both continue the story: one update goes on in one place only.
  std::ofstream(updates + "/chapter2.yaml", std::ios::trunc) << chapter("continues: finish\n");
  std::ofstream(updates + "/chapter3.yaml")
      << "chapter: 3\ncontinues: finish\nnodes:\n  - label: elsewhere\n    type: chapterend\n";
  Outcome twice = run("patch --from " + shipped + " " + fixture.storyDir() + " " + updates +
                      " -o " + channel + "/chapter2");
  EXPECT_EQ(twice.code, 1) << twice.output;
  EXPECT_NE(twice.output.find("one update continues the story in one place only"),
            std::string::npos)
      << twice.output;
  fs::remove(updates + "/chapter3.yaml");

  // A manifest beside the patch that is not a list is left as it is.
  std::ofstream(channel + "/app_update.json") << R"({"app_version": 3})";
  Outcome beside = run("patch --from " + shipped + " " + fixture.storyDir() + " " + updates +
                       " -o " + channel + "/chapter2");
  EXPECT_EQ(beside.code, 3) << beside.output;
  EXPECT_NE(beside.output.find("is not a list of updates; left as it is"), std::string::npos);
  EXPECT_EQ(fileText(channel + "/app_update.json"), R"({"app_version": 3})");
  EXPECT_FALSE(fs::exists(channel + "/chapter2/patch.json"));
  EXPECT_EQ(fileText(lock), lockBefore);

  // Without --stamp the patch is stamped now, or a second after the newest row when that is later.
  const std::string future = fixture.root() + "/future.db";
  ASSERT_EQ(run("build " + fixture.storyDir() + " -o " + future + " --stamp '2999-12-31 23:59:59'")
                .code,
            0);
  ASSERT_EQ(run("patch --from " + future + " " + fixture.storyDir() + " " + updates + " -o " +
                fixture.root() + "/later/chapter2")
                .code,
            0);
  EXPECT_EQ(nlohmann::json::parse(fileText(fixture.root() + "/later/chapter2/patch.json"))["datetime"],
            "3000-01-01 00:00:00");

  // Two updates in a row: the manifest keeps both in version order, the second replaces
  // nothing, and the ids of the first stay with their labels.
  fs::remove(channel + "/app_update.json");
  const std::string art = fixture.root() + "/art";
  fs::create_directories(art + "/sounds");
  std::ofstream(art + "/night.png", std::ios::binary) << std::string("PNG\0night", 9);
  std::ofstream(art + "/sounds/knock.ogg", std::ios::binary) << "OggS";
  ASSERT_EQ(run("patch --from " + shipped + " " + fixture.storyDir() + " " + updates + " -o " +
                channel + "/chapter2 --version 7 --stamp '2025-06-01 00:00:00' --files " + art)
                .code,
            0);
  // The update's files travel with it, each with the checksum the game compares.
  const auto withFiles = nlohmann::json::parse(fileText(channel + "/chapter2/patch.json"));
  EXPECT_EQ(withFiles["files"],
            nlohmann::json::parse(R"([
              {"path": "files/night.png", "target": "files/night.png",
               "sha256": ")" + testSha256(std::string("PNG\0night", 9)) + R"("},
              {"path": "files/sounds/knock.ogg", "target": "files/sounds/knock.ogg",
               "sha256": ")" + testSha256("OggS") + R"("}])"));
  EXPECT_EQ(fileText(channel + "/chapter2/files/night.png"), std::string("PNG\0night", 9));
  EXPECT_EQ(fileText(channel + "/chapter2/files/sounds/knock.ogg"), "OggS");
  const std::string lockAfterFirst = fileText(lock);
  EXPECT_NE(lockAfterFirst.find("later:"), std::string::npos);
  ASSERT_EQ(run("patch --from " + shipped + " " + fixture.storyDir() + " " + updates + " -o " +
                channel + "/again --version 6 --restart-required --stamp '2025-06-01 00:00:00'")
                .code,
            0);
  EXPECT_EQ(fileText(lock), lockAfterFirst);
  const auto manifest = nlohmann::json::parse(fileText(channel + "/app_update.json"));
  ASSERT_EQ(manifest.size(), 2u);
  EXPECT_EQ(manifest[0]["update_path"], "again");
  EXPECT_EQ(manifest[0]["restart_required"], true);
  EXPECT_EQ(manifest[1]["update_path"], "chapter2");
  EXPECT_EQ(nlohmann::json::parse(fileText(channel + "/again/patch.json"))["database"],
            withFiles["database"]);
}

}  // namespace
}  // namespace vedra::story
