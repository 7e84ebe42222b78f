#pragma once
// Content updates while the game runs. Every ten minutes the pipeline reads the manifest below
// the update base, and each patch newer than the database's content version is fetched, its
// files written to the private "assets/", its statements run as one transaction together with
// the new version, and its new part linked after the node it continues. When the story had
// come to rest for want of content, it is set going again without a restart; a patch that asks
// for it reloads the game after the last entry of the check instead.
//
// What comes from the server is not trusted: the statements run under a rule that allows only
// the story's own tables, downloads are HTTPS with a cap per file and per patch, targets that
// would leave "assets/" are passed over, and with an update key configured the manifest and
// every patch file must carry a valid detached signature (`<file>.sig`).
//
// One pipeline exists per game: App makes it when the views are built and drops it on reload;
// dropping it cancels its timer and its requests. UI thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/core/EventLoop.h"
#include "framework/core/Lifetime.h"
#include "framework/net/HttpClient.h"
#include "utils/UpdateFormat.h"

namespace vedra {

class AssetManager;
class StoryHost;

class UpdateUtil {
 public:
  static constexpr int64_t UPDATE_INTERVALL = 600000;  // ms between two checks
  static constexpr size_t MAX_MANIFEST_BYTES = 1u << 20;
  static constexpr size_t MAX_PATCH_FILE_BYTES = 8u << 20;
  static constexpr size_t MAX_SIGNATURE_BYTES = 1024;

  struct Options {
    std::string apiBase;  // the configured API base, ending with "/"
    std::string channel = "prod";
    std::string storageDir;              // private storage; files go below its "assets/"
    std::string publicKey;               // Base64 Ed25519 key; empty: updates are not signed
    size_t maxFileBytes = 32u << 20;     // one downloaded file
    size_t maxPatchBytes = 128u << 20;   // every file of one patch together
    std::function<void()> reload;        // the game reloads (restart_required)
    std::function<void()> storyResumed;  // the story was set going again (the end screen goes)
  };

  // Reads the settings row's version (none reads as 0). Nothing is fetched until
  // fetchUpdateFile. assets may be null (no files are loaded then).
  UpdateUtil(StoryHost& host, fw::HttpClient& http, AssetManager* assets, Options options);
  ~UpdateUtil();
  UpdateUtil(const UpdateUtil&) = delete;
  UpdateUtil& operator=(const UpdateUtil&) = delete;

  // Cancels a pending timer and starts a check; ignored while a check is under way.
  void fetchUpdateFile();
  // No timer, no request and no callback of this pipeline runs any more.
  void stop();

  // The update base: apiBase + "/updates/" + channel.
  std::string updateBase() const;
  double initialVersion() const { return initial_version; }
  double currentVersion() const { return current_version; }
  bool checking() const { return checking_; }
  bool timerArmed() const { return loop_.isPending(timeout); }
  bool restartRequired() const { return restart_required; }
  // The story is to be set going once the new content is merged.
  bool pendingTrigger() const { return trigger_Nextnode; }
  // Storage paths ("assets/" + target) of the files this pipeline wrote.
  const std::vector<std::string>& fileQueue() const { return file_queue; }
  // Completed checks (whatever their outcome); tests and benchmarks wait on it.
  int checksDone() const { return checksDone_; }

  // The file in storage for a target, when the target is relative, has no ".." and leads
  // through no symbolic link out of storageDir/assets, and is neither in its db/ folder nor a
  // database engine's journal, WAL or shared-memory file; nullopt otherwise.
  static std::optional<std::string> storagePath(const std::string& storageDir,
                                                const std::string& target);

 private:
  static bool touchesDatabase(const std::filesystem::path& rel);
  using Bytes = std::vector<uint8_t>;
  using Fetched = std::function<void(Bytes)>;

  void armTimer();
  // The check ends early; the timer waits for the next one.
  void endCheck();
  // Every entry was handled: the finishing steps when something was applied, else the timer.
  void completeCheck();
  // A failed fetch ends the check; entries not yet applied are tried again at the next one.
  void fetchFailed(const std::string& what);
  // GETs url (and, with a key, url + ".sig", verified); fetched gets the verified body. A
  // transport failure ends the check; a bad signature goes to refused.
  void fetch(const std::string& url, size_t maxBytes, bool signedFile, Fetched fetched,
             std::function<void(const std::string&)> refused);
  void onManifest(const Bytes& body);
  void loadPatch();
  void onPatchFile(const Bytes& body);
  void loadFile();
  void patchDatabase();
  void onDatabasePatched();
  void linkNewContent();
  // Merges the nodes written with each of the stamps into the node cache, then done.
  void syncStamps(const std::vector<std::string>& stamps, std::function<void()> done);
  void patchFinished();
  void nodesSynced();
  void triggerNextnode();
  std::string patchFolderUrl() const;

  StoryHost& host_;
  fw::EventLoop& loop_;
  fw::HttpClient& http_;
  AssetManager* assets_;
  Options options_;

  double initial_version = 0;
  double current_version = 0;
  std::deque<update::ManifestEntry> updates;
  update::ManifestEntry current_update;
  update::PatchFile update;
  std::vector<update::PatchFileEntry> files;
  std::vector<std::string> queries;
  std::vector<std::string> file_queue;
  std::optional<std::string> currentDateString;
  bool restart_required = false;
  bool trigger_Nextnode = false;
  fw::EventLoop::TimerId timeout = 0;

  bool checking_ = false;
  bool stopped_ = false;
  // A patch was applied and its nodes, texts and files are not merged into the game yet.
  bool finishPending_ = false;
  std::vector<std::string> appliedStamps_;  // `datetime` of every patch applied and not merged
  size_t filesLoaded_ = 0;                  // file_queue entries handed to the asset manager
  size_t patchBytes_ = 0;                   // downloaded for the patch being handled
  std::set<fw::HttpClient::RequestId> requests_;
  int checksDone_ = 0;
  fw::Lifetime lifetime_;
};

}  // namespace vedra
