// vedra-story: checks the YAML story sources and compiles them into the shipped database.
#include <CLI/CLI.hpp>
#include <iostream>
#include <regex>

#include "StoryCompiler.h"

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

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return StoryCompiler::EXIT_USAGE;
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
