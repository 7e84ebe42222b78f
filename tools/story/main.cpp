// vedra-story: checks the YAML story sources and compiles them into the shipped database.
#include <CLI/CLI.hpp>
#include <iostream>
#include <regex>

#include "PlayEngine.h"
#include "StoryCompiler.h"
#include "framework/core/Log.h"

using vedra::story::Diagnostics;
using vedra::story::StoryCompiler;

namespace {

void report(const Diagnostics& diagnostics) {
  diagnostics.print(std::cerr);
  if (!diagnostics.entries().empty())
    std::cerr << diagnostics.errorCount() << " error(s), " << diagnostics.warningCount()
              << " warning(s)\n";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"vedra-story: checks the story sources and builds the story database"};
  app.require_subcommand(1);
  app.footer(
      "Exit codes:\n"
      "  0  no errors (warnings may have been printed)\n"
      "  1  the story has errors (listed as file:line:column); nothing was written\n"
      "  2  the command line is wrong\n"
      "  3  the database or the lock file could not be written\n"
      "Messages go to stderr as file:line:column: error|warning: text.");

  StoryCompiler::Options options;
  std::string keyHex;

  CLI::App* build = app.add_subcommand("build", "compile a story folder into a database file");
  build->add_option("story", options.storyDir, "folder of the story's .yaml files")->required();
  build->add_option("-o,--output", options.output, "database file to write")->required();
  build->add_option("--key", keyHex,
                    "database key as 32 hex digits (16 bytes); default: the game's built-in key");
  build->add_option("--lock", options.lockPath, "id lock file (default: STORY/ids.lock)");
  build->add_option("--stamp", options.stamp,
                    "`modified` of the rows, \"YYYY-MM-DD HH:MM:SS\" (default: "
                    "SOURCE_DATE_EPOCH or now, UTC)");

  CLI::App* check = app.add_subcommand("check", "report the problems of a story folder");
  check->add_option("story", options.storyDir, "folder of the story's .yaml files")->required();
  check->add_option("--lock", options.lockPath, "id lock file (default: STORY/ids.lock)");

  vedra::play::PlayEngine::Options playOptions;
  std::string choices;
  uint64_t seed = 0;
  std::string playKeyHex;
  CLI::App* play = app.add_subcommand(
      "play", "play a built story headless in simulated time and print what the player sees");
  play->add_option("database", playOptions.database, "story database built by `build`")->required();
  play->add_option("--choices", choices, "the decisions to take, 1-based, in order (1,2,1)");
  CLI::Option* seeded = play->add_option(
      "--seed", seed, "after the list, decide at random with this seed (default: the first)");
  play->add_option("--lang", playOptions.language, "language of the transcript")
      ->check(CLI::IsMember({"de", "en"}));
  play->add_option("--name", playOptions.name, "the name typed into name inputs (Alex)");
  play->add_option("--inputs", playOptions.inputs,
                   "what is typed into the name and code inputs, in order (then --name)")
      ->delimiter(',');
  play->add_option("--key", playKeyHex, "database key as 32 hex digits (default: built-in)");
  play->footer(
      "One line per node shown: time stamp (UTC, simulated), side (left: the contact, right:\n"
      "the player, screen: overlays), text; then the node it stopped at. Exit codes: 0 the\n"
      "story's end or a game over, 1 a dead end, 2 a wrong command line or choice, 3 no story.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return StoryCompiler::EXIT_USAGE;
  }
  if (play->parsed()) {
    fw::Log::setMinLevel(fw::LogLevel::Warning);  // the transcript is the output
    playOptions.key = vedra::DEFAULT_DB_PASS;
    if (!playKeyHex.empty()) {
      auto key = StoryCompiler::keyFromHex(playKeyHex);
      if (!key) {
        std::cerr << "--key takes 32 hex digits (the 16 bytes of the key)\n";
        return vedra::play::PlayEngine::EXIT_USAGE;
      }
      playOptions.key = *key;
    }
    auto list = vedra::play::PlayEngine::parseChoices(choices);
    if (!list) {
      std::cerr << "--choices takes numbers from 1 up, separated by commas (1,2,1)\n";
      return vedra::play::PlayEngine::EXIT_USAGE;
    }
    playOptions.choices = *list;
    if (seeded->count() > 0) playOptions.seed = seed;
    auto result = vedra::play::PlayEngine::run(playOptions);
    vedra::play::PlayEngine::print(result, std::cout);
    return result.code;
  }
  if (!keyHex.empty()) {
    auto key = StoryCompiler::keyFromHex(keyHex);
    if (!key) {
      std::cerr << "--key takes 32 hex digits (the 16 bytes of the key)\n";
      return StoryCompiler::EXIT_USAGE;
    }
    options.key = *key;
  }

  static const std::regex stampForm(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  if (!options.stamp.empty() && !std::regex_match(options.stamp, stampForm)) {
    std::cerr << "--stamp takes \"YYYY-MM-DD HH:MM:SS\"\n";
    return StoryCompiler::EXIT_USAGE;
  }

  Diagnostics diagnostics;
  StoryCompiler compiler(options);
  const bool building = build->parsed();
  const StoryCompiler::ExitCode code =
      building ? compiler.build(diagnostics) : compiler.check(diagnostics);
  report(diagnostics);
  if (code == StoryCompiler::EXIT_OK && building) {
    const auto& summary = compiler.summary();
    std::cout << "vedra-story: wrote " << options.output << " (" << summary.nodes << " nodes, "
              << summary.edges << " edges, " << summary.texts << " texts)"
              << (summary.lockChanged ? "; new ids recorded in the lock file" : "") << "\n";
  }
  return code;
}
