// The game's entry: the command line, the configuration, the display fitted to the screen, the
// audio, and App as the root of the display tree. It owns nothing of the game.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "App.h"
#include "Config.h"
#include "control/Autoplay.h"
#include "framework/audio/Audio.h"
#include "framework/core/Clock.h"
#include "framework/core/EventLoop.h"
#include "framework/core/Files.h"
#include "framework/core/Log.h"
#include "framework/core/Memory.h"
#include "framework/display/FontLibrary.h"
#include "framework/platform/Display.h"
#include "framework/platform/PlatformInfo.h"
#include "framework/platform/QuitSignals.h"
#include "framework/platform/SdlUrlOpener.h"
#include "framework/services/LibnotifyNotificationService.h"
#include "services/ProgressTransfer.h"
#include "utils/AssetManager.h"
#include "utils/connection/local/DBConnection.h"
#include "view/Chat.h"

namespace {

// The install directory holds assets/; --assets may name either of the two.
std::string installDirFrom(const std::string& given) {
  namespace fs = std::filesystem;
  if (given.empty()) {
    std::string exe = fw::files::executableDir();
    for (fs::path dir : {fs::path(exe), fs::path(exe).parent_path()}) {
      if (fs::is_directory(dir / "assets")) return dir.string();
    }
    return exe;
  }
  if (fs::is_directory(fs::path(given) / "assets")) return given;
  return fs::path(given).lexically_normal().parent_path().string();
}

constexpr int QUIT_WRITES_MS = 2000;  // the longest the game waits for its writes on quitting
// From the first frame of the conversation until its fade-in is over.
constexpr int64_t SETTLED_MS = static_cast<int64_t>(vedra::Chat::LIST_FADE_IN * 1000) + 100;
constexpr int PROGRESS_TIMEOUT_MS = 120000;  // opening, checking and one transaction

// --export-progress and --import-progress: the player's database alone, no window, no sound.
int transferProgress(const std::string& exportFile, const std::string& importFile,
                     const std::string& installDir, const std::string& storageDir) {
  // The command says what it did; the database's chatter is for VEDRA_LOG=debug.
  if (!std::getenv("VEDRA_LOG")) fw::Log::setMinLevel(fw::LogLevel::Warning);
  vedra::Config& config = vedra::Config::getInstance();
  vedra::DBConnection::Options dbOptions;
  dbOptions.shippedFile = fw::files::join(installDir, "assets/db/" + config.DB_PROD);
  dbOptions.workingFile = fw::files::join(storageDir, "assets/db/" + config.DB_PROD);
  dbOptions.key = config.DB_PASS;
  dbOptions.transactionDelayMs = 0;  // nothing else waits for the queue here
  const bool exporting = !exportFile.empty();
  if (exporting && !fw::files::exists(dbOptions.workingFile)) {
    std::fprintf(stderr, "vedra: no game is stored in %s yet: there is no progress to export\n",
                 storageDir.c_str());
    return 1;
  }
  std::string error;
  if (!exporting && !vedra::ProgressTransfer::load(importFile, &error)) {
    // Refused before the database is touched, also on a device that has no game yet.
    std::fprintf(stderr, "vedra: %s cannot be imported: %s; nothing was changed\n",
                 importFile.c_str(), error.c_str());
    return 1;
  }
  // A new device has no game yet: the import starts it from the shipped story.
  fw::EventLoop loop(std::make_shared<fw::RealClock>());
  std::optional<vedra::DBOpenResult> opened;
  auto db = std::make_unique<vedra::DBConnection>(
      loop, dbOptions, [&](const vedra::DBOpenResult& result) { opened = result; });
  loop.runUntil([&] { return opened.has_value(); }, PROGRESS_TIMEOUT_MS);
  if (!opened || !opened->ok || opened->tables == 0) {
    std::fprintf(stderr, "vedra: the game's database cannot be opened: %s\n",
                 opened ? (opened->ok ? "it holds no tables" : opened->message.c_str())
                        : "it did not open in time");
    return 1;
  }
  std::optional<vedra::ProgressTransfer::Result> result;
  auto done = [&](const vedra::ProgressTransfer::Result& r) { result = r; };
  const int64_t now = loop.clock().epochMs();
  if (exporting) {
    vedra::ProgressTransfer::exportToFile(*db, exportFile, now, done);
  } else {
    vedra::ProgressTransfer::importFromFile(*db, importFile, now, done);
  }
  loop.runUntil([&] { return result.has_value() && db->idle(); }, PROGRESS_TIMEOUT_MS);
  db.reset();
  if (!result) {
    std::fprintf(stderr, "vedra: the progress was not %s in time\n",
                 exporting ? "written" : "imported");
    return 1;
  }
  if (!result->ok) {
    std::fprintf(stderr, "vedra: %s\n", result->message.c_str());
    return 1;
  }
  std::printf("vedra: %s\n", result->message.c_str());
  if (!result->backupFile.empty()) {
    std::printf("vedra: the game it replaced is kept as %s\n", result->backupFile.c_str());
  }
  return 0;
}

// The reason the data folder cannot be used, or empty: the game's own folders must at least be
// looked at (a missing one is made later).
std::string unreachableDataFolder(const std::string& storageDir) {
  for (const std::string& folder : {storageDir, fw::files::join(storageDir, "assets/db")}) {
    std::error_code ec;
    static_cast<void>(std::filesystem::status(folder, ec));  // only its error counts here
    if (ec && ec != std::errc::no_such_file_or_directory) return folder + ": " + ec.message();
  }
  return "";
}

int runGame(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
  try {
    return runGame(argc, argv);
  } catch (const std::filesystem::filesystem_error& e) {
    // A folder that changed under the game (its rights taken away while it ran).
    std::fprintf(stderr, "vedra: cannot go on: %s\n", e.what());
    return 1;
  }
}

namespace {

int runGame(int argc, char** argv) {
  fw::memory::keepLargeBlocksApart();
  CLI::App cli{"Vedra: a thriller told as a real-time chat with Torvia"};
  bool headless = false;
  bool quitWhenReady = false;
  bool frameStats = false;
  std::string dataDir;
  std::string assetsDir;
  std::string configFile;
  std::string screenshot;
  double timeScale = 1;
  int width = 640;
  int height = 1136;
  std::optional<uint64_t> autoplaySeed;
  std::vector<std::string> inputs;
  std::string autoplayStop;
  std::string transcript;
  std::string exportProgress;
  std::string importProgress;
  cli.add_flag("--headless", headless, "No window: software rendering into memory");
  cli.add_option("--data-dir", dataDir, "Private storage (default: $XDG_DATA_HOME/vedra)");
  cli.add_option("--assets", assetsDir, "The install directory or its assets/ folder");
  cli.add_option("--config", configFile, "JSON file of configuration overrides");
  cli.add_option("--time-scale", timeScale, "Run the clock N times faster (authors: 60)")
      ->check(CLI::PositiveNumber);
  cli.add_option("--screenshot", screenshot, "Write a PNG of the screen once the game is ready");
  cli.add_flag(
      "--quit-when-ready", quitWhenReady,
      "Exit 0 once the chat shows its history (or the start screen), printing how long it took");
  cli.add_flag("--frame-stats", frameStats,
               "Print the frames run and drawn so far once a second (benchmarks)");
  cli.add_option("--width", width, "Window width in pixels")->check(CLI::Range(1, 8192));
  cli.add_option("--height", height, "Window height in pixels")->check(CLI::Range(1, 8192));
  cli.add_option("--autoplay", autoplaySeed,
                 "The game plays itself: decisions at random with this seed (as `vedra-story "
                 "play --seed --close-game-overs`); it closes game-over screens as a player "
                 "would and quits at the story's end");
  cli.add_option("--inputs", inputs,
                 "With --autoplay: typed into the name and code inputs, in order (then Alex)")
      ->delimiter(',');
  cli.add_option("--autoplay-stop", autoplayStop,
                 "With --autoplay: quit where the game first rests at a decision, a name input, "
                 "a game over or a wait of a minute or more, leaving it stored there (benchmarks)")
      ->check(CLI::IsMember({"decision", "input", "gameover", "wait"}));
  cli.add_option("--transcript", transcript,
                 "Appends one line per shown node to FILE, in the format of `vedra-story play`");
  auto* exportOption = cli.add_option("--export-progress", exportProgress,
                                      "Writes the player's progress to FILE (to move the game to "
                                      "another device), then exits")
                           ->type_name("FILE");
  cli.add_option("--import-progress", importProgress,
                 "Replaces the progress by the one in FILE, keeping a copy of the game it "
                 "replaces beside it, then exits")
      ->type_name("FILE")
      ->excludes(exportOption);
  CLI11_PARSE(cli, argc, argv);

  vedra::Config& config = vedra::Config::getInstance();
  std::string error;
  if (!configFile.empty() && !config.loadFile(configFile, &error)) {
    std::fprintf(stderr, "vedra: %s\n", error.c_str());
    return 2;
  }
  config.applyEnvironment();
  // The desktop describes itself: a German system starts the story in German.
  const fw::PlatformInfo platform = fw::PlatformInfo::read();
  if (!platform.language.empty()) config.systemLanguage = platform.language;
  config.osString = platform.osString;
  config.manufacturer = platform.manufacturer;
  const std::string storageDir = dataDir.empty() ? fw::files::userDataDir("vedra") : dataDir;
  if (const std::string why = unreachableDataFolder(storageDir); !why.empty()) {
    std::fprintf(stderr, "vedra: cannot start: the data folder cannot be reached (%s)\n",
                 why.c_str());
    return 1;
  }
  if (!exportProgress.empty() || !importProgress.empty()) {
    return transferProgress(exportProgress, importProgress, installDirFrom(assetsDir), storageDir);
  }

  std::shared_ptr<fw::Clock> clock;
  if (timeScale != 1) {
    clock = std::make_shared<fw::ScaledClock>(timeScale);
  } else {
    clock = std::make_shared<fw::RealClock>();
  }
  fw::EventLoop loop(clock);
  int64_t started = loop.now();
  // Before any other thread exists: a stop from outside ends like a closed window.
  fw::QuitSignals signals(loop, [&loop](int) { loop.quit(0); });
  // The key takes longest of the whole start and needs one core of its own: the database
  // opens while the window, the sound and the first pictures come up.
  const std::string installDir = installDirFrom(assetsDir);
  std::string dbError;
  std::shared_ptr<vedra::DBConnection> database =
      vedra::App::openDatabase(loop, installDir, storageDir, &dbError);
  if (!database) {
    std::fprintf(stderr, "vedra: cannot start: %s\n", dbError.c_str());
    return 1;
  }

  fw::DisplayOptions displayOptions;
  displayOptions.headless = headless;
  displayOptions.width = width;
  displayOptions.height = height;
  displayOptions.audio = true;
  // The portrait stage scales into any window whole, letterboxed: resizing never crops it.
  displayOptions.fit = fw::StageFit::Contain;
  fw::Display display(loop, displayOptions);
  fw::FontLibrary::instance().setFallbackFiles(fw::FontLibrary::systemFallbackFiles());
  config.onResize(display.stage().stageWidth(), display.stage().stageHeight());
  auto audio = fw::Audio::create(loop);

  std::unique_ptr<vedra::Autoplay> autoplay;
  if (autoplaySeed || !transcript.empty()) {
    vedra::Autoplay::Options autoplayOptions;
    autoplayOptions.seed = autoplaySeed;
    autoplayOptions.inputs = inputs;
    autoplayOptions.stopAt = autoplayStop;
    autoplayOptions.transcriptFile = transcript;
    autoplayOptions.onEnd = [&loop] { loop.quit(0); };
    autoplay = std::make_unique<vedra::Autoplay>(loop, autoplayOptions);
  }

  vedra::App::Options options;
  options.installDir = installDir;
  options.storageDir = storageDir;
  options.database = std::move(database);
  // Headless runs (tests, screenshots) never start a browser.
  if (!headless) options.urlOpener = std::make_shared<fw::SdlUrlOpener>();
  // Reminders reach a player who looks elsewhere through the desktop's notifications; a
  // headless run has nobody to remind.
  if (!headless) {
    options.services.notifications =
        std::make_shared<fw::LibnotifyNotificationService>(loop, "Vedra", "dialog-information");
  }
  int exitCode = 0;
  options.onFatal = [&](const std::string& message) {
    std::fprintf(stderr, "vedra: cannot start: %s\n", message.c_str());
    exitCode = 1;
    loop.quit(1);
  };
  bool reported = false;
  int64_t viewsBuilt = -1;
  options.onReady = [&] {
    if (viewsBuilt < 0) viewsBuilt = loop.now() - started;
  };
  // Ready is what the player waits for: the first frame on the screen that shows the
  // conversation so far (or a new game's start screen), its fade-in under way.
  uint64_t framesBefore = 0;
  std::function<void()> onFirstPicture;
  auto ready = [&] {
    const int64_t readyMs = loop.now() - started;
    const int64_t readyEpochMs = fw::RealClock().epochMs();
    // What the start decoded and read on its way is given back to the system.
    fw::memory::giveBack();
    if (quitWhenReady) {
      std::printf("vedra: ready in %lld ms, %ld kB resident\n", static_cast<long long>(readyMs),
                  fw::memory::residentKb());
      if (viewsBuilt >= 0)
        std::printf("vedra: views built at %lld ms\n", static_cast<long long>(viewsBuilt));
      // From exec on, for a benchmark that noted when it started the game.
      std::printf("vedra: ready at %lld ms of the epoch\n", static_cast<long long>(readyEpochMs));
      std::fflush(stdout);
      if (screenshot.empty()) {
        loop.quit(0);
        return;
      }
      // The picture shows the chat as the player sees it once its fade-in is over.
      loop.setTimeout(SETTLED_MS, [&] {
        display.screenshot(screenshot);
        loop.quit(0);
      });
    } else if (!screenshot.empty()) {
      // After the whole-screen fade-in of a reloaded game.
      loop.setTimeout(2500, [&] { display.screenshot(screenshot); });
    }
  };
  onFirstPicture = [&] {
    if (display.ok() && display.stage().framesRendered() == framesBefore) {
      display.stage().afterNextFrame(onFirstPicture);  // that frame changed no pixel
      return;
    }
    ready();
  };
  options.onChatShown = [&] {
    if (reported) return;
    reported = true;
    framesBefore = display.stage().framesRendered();
    display.stage().afterNextFrame(onFirstPicture);
  };
  auto app = std::make_shared<vedra::App>(loop, display.stage(), audio.get(), std::move(options));
  display.stage().addChild(app);
  if (auto* events = display.events()) {
    fw::SdlEventSource::Callbacks callbacks;
    callbacks.onQuit = [&] { loop.quit(0); };
    callbacks.onBackground = [&] { app->onBackground(); };
    callbacks.onForeground = [&] { app->onForeground(); };
    callbacks.onResize = [&](int, int) {
      config.onResize(display.stage().stageWidth(), display.stage().stageHeight());
    };
    events->setCallbacks(callbacks);
  }
  if (frameStats) {
    loop.setInterval(1000, [&] {
      std::fprintf(stderr, "vedra: frames run %llu drawn %llu\n",
                   static_cast<unsigned long long>(loop.framesDrawn()),
                   static_cast<unsigned long long>(display.stage().framesRendered()));
    });
  }
  int code = loop.run();
  const int64_t loopEnded = fw::RealClock().monotonicMs();
  // Whatever ended the game, what it asked to store is written before the file closes.
  app->finishWrites(QUIT_WRITES_MS);
  const int64_t written = fw::RealClock().monotonicMs();
  display.stage().removeChildren();
  app.reset();
  autoplay.reset();
  vedra::AssetManager::destroy();
  if (frameStats) {
    const int64_t now = fw::RealClock().monotonicMs();
    std::fprintf(stderr, "vedra: quitting: writes done %lld ms after the loop ended\n",
                 static_cast<long long>(written - loopEnded));
    std::fprintf(stderr, "vedra: quitting: ended %lld ms after the writes were done\n",
                 static_cast<long long>(now - written));
  }
  // The game is closed: its writes are stored and its file is shut. Taking down the rest (the
  // sound device drains two buffers first, 50-70 ms) is left to the system.
  std::fflush(nullptr);
  std::_Exit(exitCode ? exitCode : code);
}

}  // namespace
