// The command line as authors and the build run it: exit codes and messages on stderr.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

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

}  // namespace
}  // namespace vedra::story
