/*
 * Runs a content update as a chain of asynchronous steps, each starting the next from its
 * callback. fetchUpdateFile leads through onManifest to loadPatch, which takes one newer entry at
 * a time through onPatchFile, loadFile, patchDatabase and onDatabasePatched, and is called again
 * for the next entry. The steps hand data on through members such as current_update, update and
 * files, so only one check may run at a time, and checking_ guards that. Once under way, a check
 * ends in endCheck after a failure or in completeCheck otherwise, unless stop cuts it off. Applied
 * patches become visible to the running game only in patchFinished and the steps after it.
 */
#include "services/UpdateUtil.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "control/ChatController.h"
#include "framework/core/Codecs.h"
#include "framework/core/Files.h"
#include "framework/core/Log.h"
#include "model/LanguageModel.h"
#include "model/NodesModel.h"
#include "model/SettingsModel.h"
#include "model/StoryHost.h"
#include "utils/AssetManager.h"
#include "utils/connection/local/DBConnection.h"

namespace vedra {
namespace {

namespace fs = std::filesystem;

bool startsWithHttps(const std::string& url) {
  if (url.size() < 8) return false;
  std::string scheme = url.substr(0, 8);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme == "https://";
}

// The version as the settings row keeps it: a whole number when it is one.
DBValue versionValue(double version) {
  // Below 9.0e15 a double still holds every whole number exactly and the cast fits an int64_t, so
  // 12.0 becomes 12 while 12.5 stays a double. NaN and infinity fail the test and are returned
  // unchanged.
  if (version == std::floor(version) && std::fabs(version) < 9.0e15) {
    return static_cast<int64_t>(version);
  }
  return version;
}

std::string versionText(double version) {
  return versionValue(version).dump();
}

// Borrows the bytes without copying them; the view is valid only while the vector lives and is not
// resized.
std::string_view view(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

UpdateUtil::UpdateUtil(StoryHost& host, fw::HttpClient& http, AssetManager* assets, Options options)
    : host_(host), loop_(host.loop()), http_(http), assets_(assets), options_(std::move(options)) {
  if (SettingsModel* settings = host_.settingsModel()) {
    double version = SettingsModel::toNumber(settings->getSetting("version"));
    // A NaN must not become the version: loadPatch asks whether an entry is greater than it, which
    // would be false for every entry, and no update would be taken again.
    initial_version = std::isfinite(version) ? version : 0;
  }
  current_version = initial_version;
}

UpdateUtil::~UpdateUtil() {
  stop();
}

// Final, since nothing sets stopped_ back to false: armTimer and fetchUpdateFile return at once
// from then on. The lifetime is reset before the requests are cancelled, so that no wrapped
// callback erases from requests_ while the loop walks it.
void UpdateUtil::stop() {
  stopped_ = true;
  lifetime_.reset();
  loop_.cancel(timeout);
  timeout = 0;
  for (fw::HttpClient::RequestId id : requests_) http_.cancel(id);
  requests_.clear();
  checking_ = false;
}

std::string UpdateUtil::updateBase() const {
  return options_.apiBase + "/updates/" + options_.channel;
}

// Depends on current_update, so it is right only after loadPatch has chosen an entry. The patch
// file and the files it lists are both addressed through it.
std::string UpdateUtil::patchFolderUrl() const {
  return updateBase() + "/" + current_update.update_path;
}

// Cancelling first keeps at most one timer pending. The interval counts from the end of a check,
// not from its start, so a slow check does not run into the next one.
void UpdateUtil::armTimer() {
  if (stopped_) return;
  loop_.cancel(timeout);
  timeout = loop_.setTimeout(UPDATE_INTERVALL, lifetime_.wrap([this] { fetchUpdateFile(); }));
}

// Leaves finishPending_ alone: patches applied before a failure keep their stamps and are merged
// by the next check that reaches completeCheck.
void UpdateUtil::endCheck() {
  checking_ = false;
  ++checksDone_;
  armTimer();
}

// When something was applied the timer is not armed here but at the end of nodesSynced, or not at
// all when the game reloads.
void UpdateUtil::completeCheck() {
  checking_ = false;
  ++checksDone_;
  if (finishPending_) {
    patchFinished();
  } else {
    armTimer();
  }
}

// Also ends the check for errors in storing a file. What remains in updates and files is
// overwritten by the next onManifest and onPatchFile, while files already written stay and are
// skipped by loadFile.
void UpdateUtil::fetchFailed(const std::string& what) {
  host_.log("fetchFileError: " + what, fw::LogLevel::Warning);
  endCheck();
}

void UpdateUtil::fetch(const std::string& url, size_t maxBytes, bool signedFile, Fetched fetched,
                       std::function<void(const std::string&)> refused) {
  // The callback needs the request's id, which is known only once getBytes has returned, so both
  // share it through a pointer. This relies on the callback running later than that return;
  // otherwise the insert below would put a finished id back into requests_.
  auto id = std::make_shared<fw::HttpClient::RequestId>(0);
  *id =
      http_.getBytes(url,
                     lifetime_.wrap([this, id, url, signedFile, fetched = std::move(fetched),
                                     refused = std::move(refused)](fw::HttpResult result) mutable {
                       requests_.erase(*id);
                       if (!result.ok()) return fetchFailed(url + ": " + result.message);
                       // On this path refused is never called, which is why loadFile can pass
                       // nullptr for it with signedFile false.
                       if (!signedFile || options_.publicKey.empty())
                         return fetched(std::move(result.body));
                       // Shared so that the body, up to 8 MiB for a patch file, is not copied
                       // along with the callback while the signature is fetched.
                       auto body = std::make_shared<Bytes>(std::move(result.body));
                       auto sigId = std::make_shared<fw::HttpClient::RequestId>(0);
                       *sigId = http_.getBytes(
                           url + ".sig",
                           lifetime_.wrap([this, sigId, url, body, fetched = std::move(fetched),
                                           refused = std::move(refused)](fw::HttpResult sig) {
                             requests_.erase(*sigId);
                             std::string why;
                             // A signature that cannot be fetched counts as refused, not as a
                             // failed fetch. For a patch file this means that the check goes on
                             // with the next entry instead of ending.
                             if (!sig.ok()) {
                               why = "no signature (" + sig.message + ")";
                             } else if (update::verifySignature(options_.publicKey, view(*body),
                                                                view(sig.body), &why)) {
                               return fetched(std::move(*body));
                             }
                             refused(url + ": " + why);
                           }),
                           MAX_SIGNATURE_BYTES);
                       requests_.insert(*sigId);
                     }),
                     maxBytes);
  requests_.insert(*id);
}

// --- A check ---------------------------------------------------------------------------------

void UpdateUtil::fetchUpdateFile() {
  if (stopped_ || checking_) return;
  loop_.cancel(timeout);
  timeout = 0;
  if (!startsWithHttps(options_.apiBase)) {
    host_.log(
        "fetchFileError: content updates are fetched over https only, not from " + options_.apiBase,
        fw::LogLevel::Warning);
    // checking_ is not set yet, so only the count and the timer need care here; whoever waits on
    // checksDone_ still sees this check end.
    ++checksDone_;
    armTimer();
    return;
  }
  checking_ = true;
  fetch(
      updateBase() + "/app_update.json", MAX_MANIFEST_BYTES, true,
      [this](Bytes body) { onManifest(body); },
      [this](const std::string& why) {
        host_.log("Could not parse update file JSON: " + why, fw::LogLevel::Warning);
        endCheck();
      });
}

void UpdateUtil::onManifest(const Bytes& body) {
  std::string error;
  std::optional<std::vector<update::ManifestEntry>> manifest =
      update::parseManifest(view(body), &error);
  if (!manifest) {
    host_.log("Could not parse update file JSON: " + error, fw::LogLevel::Warning);
    endCheck();
    return;
  }
  // Replaces whatever an earlier, failed check left in the queue. The entries keep the order
  // parseManifest gave them.
  updates.assign(manifest->begin(), manifest->end());
  loadPatch();
}

// The hub of a check: called for the first entry and again after each one is applied or refused.
// It passes over entries until one can be fetched and returns with that request under way; with
// none left, the check is complete.
void UpdateUtil::loadPatch() {
  while (!updates.empty()) {
    update::ManifestEntry entry = std::move(updates.front());
    updates.pop_front();
    // Measured against the version as it stands now, which rises with each applied patch: from
    // version 3, the entries 5 and 4 in that order apply 5 and then skip 4. Written as a negation,
    // the test also skips a NaN.
    if (!(entry.app_version > current_version)) continue;
    // Every file of an update comes from below the update base and nowhere else.
    if ((!entry.update_path.empty() && !update::isUrlPathInside(entry.update_path)) ||
        !update::isUrlPathInside(entry.update_config)) {
      host_.log("UpdateUtil: the entry of version " + versionText(entry.app_version) +
                    " names a patch outside the update folder; passed over",
                fw::LogLevel::Warning);
      continue;
    }
    // Must be set before the fetch, because patchFolderUrl reads it.
    current_update = std::move(entry);
    fetch(
        patchFolderUrl() + "/" + current_update.update_config, MAX_PATCH_FILE_BYTES, true,
        [this](Bytes body) { onPatchFile(body); },
        [this](const std::string& why) {
          host_.log("Could not parse patch file JSON: " + why, fw::LogLevel::Warning);
          // Only this entry is given up; later ones still get their turn.
          loadPatch();
        });
    return;
  }
  completeCheck();
}

void UpdateUtil::onPatchFile(const Bytes& body) {
  std::string error;
  std::optional<update::PatchFile> patch = update::parsePatchFile(view(body), &error);
  // The patch file carries its own app_version, and that is the one stored, so the manifest's
  // check is not enough: an entry announced as 6 whose file says 5 is dropped when 5 is current.
  if (patch && !(patch->app_version > current_version)) {
    // Stored, such a version would have the same patch applied again at every check.
    error = "its app_version " + versionText(patch->app_version) + " is not above " +
            versionText(current_version);
    patch.reset();
  }
  if (!patch) {
    host_.log("Could not parse patch file JSON: " + error, fw::LogLevel::Warning);
    loadPatch();
    return;
  }
  if (!currentDateString) currentDateString = patch->datetime;
  update = std::move(*patch);
  // loadFile empties this copy from the back, while update stays whole for the database and
  // linking steps.
  files = update.files;
  queries = update.database;
  // The size limit holds for each patch on its own, so the count starts anew here.
  patchBytes_ = 0;
  loadFile();
}

// Checks the target first as text and then as the file system resolves it. With storageDir "/data"
// and "/data/assets/files" linked to "/tmp", the target "files/a.png" passes the first check but
// resolves to "/tmp/a.png". Relative to the root that is "../../tmp/a.png", so the result is
// nullopt. The path returned is the unresolved one.
std::optional<std::string> UpdateUtil::storagePath(const std::string& storageDir,
                                                   const std::string& target) {
  if (!update::isRelativeInside(target)) return std::nullopt;
  const fs::path root = fs::path(storageDir) / "assets";
  const fs::path full = (root / target).lexically_normal();
  std::error_code ec;
  // Resolving the links of what exists already shows where a write would really land.
  const fs::path realRoot = fs::weakly_canonical(root, ec);
  if (ec) return std::nullopt;
  const fs::path real = fs::weakly_canonical(full, ec);
  if (ec) return std::nullopt;
  const fs::path rel = real.lexically_relative(realRoot);
  // "." would be the assets folder itself, and an empty path means that no relative path exists.
  // This must come before touchesDatabase, which reads the first component without checking that
  // there is one.
  if (rel.empty() || rel == "." || *rel.begin() == "..") return std::nullopt;
  if (touchesDatabase(rel)) return std::nullopt;
  return full.string();
}

// The story database and the engine's files beside it (a "hot" journal is rolled into the save
// at the next open) are never a patch's to write, in any spelling of the folder's case.
bool UpdateUtil::touchesDatabase(const fs::path& rel) {
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  // Only the first component counts: "DB/x" matches, "files/db/x" does not.
  if (lower(rel.begin()->string()) == "db") return true;
  const std::string name = lower(rel.filename().string());
  // These endings are refused in every folder, so "files/Story-WAL" matches too.
  for (const char* engine : {"-journal", "-wal", "-shm"}) {
    const std::string end(engine);
    // The size test comes first because the subtraction would wrap around for a name shorter than
    // the ending.
    if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0) {
      return true;
    }
  }
  return false;
}

// Fetches one file at a time, the last listed first, and is called again after each is stored. The
// database step starts only when the list is empty, so the statements never run before the files
// of their patch have been handled.
void UpdateUtil::loadFile() {
  while (!files.empty()) {
    update::PatchFileEntry file = std::move(files.back());
    files.pop_back();
    std::optional<std::string> path = storagePath(options_.storageDir, file.target);
    if (!path || !update::isUrlPathInside(file.path)) {
      host_.log("UpdateUtil: the file \"" + file.path + "\" -> \"" + file.target +
                    "\" would leave the update or storage folder; passed over",
                fw::LogLevel::Warning);
      continue;
    }
    if (fw::files::exists(*path)) continue;  // written by an earlier check: never fetched again
    if (!options_.publicKey.empty() && file.sha256.empty()) {
      // The signature covers the patch's text; only a checksum in it covers the file's bytes.
      return fetchFailed(file.path + ": a signed patch must give every file's sha256");
    }
    // The inner min keeps the unsigned subtraction from wrapping when patchBytes_ exceeds the
    // limit. With a limit of 128 MiB and 110 MiB stored, 18 MiB are left, and the next file is
    // capped at 18 rather than at 32.
    const size_t left = options_.maxPatchBytes - std::min(options_.maxPatchBytes, patchBytes_);
    const size_t cap = std::min(options_.maxFileBytes, left);
    if (cap == 0) return fetchFailed(file.path + ": the patch's files exceed their size limit");
    fetch(
        patchFolderUrl() + "/" + file.path, cap, false,
        [this, file, path = *path](Bytes bytes) {
          if (!file.sha256.empty() && fw::codecs::sha256Hex(view(bytes)) != file.sha256) {
            return fetchFailed(file.path + ": the bytes do not match the patch's sha256");
          }
          std::string error;
          const std::string folder = fs::path(path).parent_path().string();
          // The path is worked out a second time once the folders exist, because links on the way
          // may have changed during the download. The write comes last and is not reached when
          // either earlier step fails.
          if (!fw::files::makeDirectories(folder, &error) ||
              storagePath(options_.storageDir, file.target) != path ||
              !fw::files::writeAtomic(path, bytes.data(), bytes.size(), &error)) {
            return fetchFailed(file.path + ": cannot be stored at " + path + " " + error);
          }
          patchBytes_ += bytes.size();
          // The same path may be queued more than once over time; nodesSynced sorts out repeats.
          file_queue.push_back("assets/" + fs::path(file.target).lexically_normal().string());
          loadFile();
        },
        nullptr);
    return;
  }
  patchDatabase();
}

// Both callbacks read update, which stays unchanged until then because checking_ keeps another
// check from starting. A refused patch leads to completeCheck and not to loadPatch, so the entries
// after it are not tried in this check.
void UpdateUtil::patchDatabase() {
  std::vector<DBSql> stmts(queries.begin(), queries.end());
  // The version goes into the same transaction: a patch is never half recorded.
  stmts.emplace_back("UPDATE settings SET version = ?",
                     DBParams::array({versionValue(update.app_version)}));
  host_.db().transaction(std::move(stmts), lifetime_.wrap([this] { onDatabasePatched(); }),
                         lifetime_.wrap([this](const std::string& message) {
                           host_.log("UpdateUtil: the patch of version " +
                                         versionText(update.app_version) +
                                         " was refused and rolled back: " + message,
                                     fw::LogLevel::Error);
                           // Tried again at the next check; what was applied before it is finished
                           // now.
                           completeCheck();
                         }),
                         update::patchAuthorizer());
}

void UpdateUtil::onDatabasePatched() {
  host_.log("UpdateUtil: the patch of version " + versionText(update.app_version) + " is applied",
            fw::LogLevel::Info);
  // Raised before loadPatch runs again, so the remaining entries are compared with the new
  // version.
  current_version = update.app_version;
  finishPending_ = true;
  // Only ever switched on: one patch that asks for a restart is enough, whatever later ones say.
  if (current_update.restart_required) restart_required = true;
  // Added before syncStamps below, so the nodes of this very patch are merged along with those of
  // earlier ones. The stamps stay listed until patchFinished.
  appliedStamps_.push_back(update.datetime);
  if (SettingsModel* settings = host_.settingsModel()) {
    // The statement went straight to the database, so the settings model has to be told of the new
    // version separately.
    settings->setCached("version", versionValue(current_version));
  }
  NodesModel* nodes = host_.nodesModel();
  if (!update.new_content || !nodes) return loadPatch();
  if (nodes->getNodeById(update.last_id)) return linkNewContent();
  // A patch may continue one applied earlier in this check: its nodes are merged first.
  syncStamps(appliedStamps_, [this] {
    NodesModel* model = host_.nodesModel();
    if (model && model->getNodeById(update.last_id)) return linkNewContent();
    host_.log("UpdateUtil: node " + std::to_string(update.last_id) +
                  " to continue after is not in the story; the new part is not linked",
              fw::LogLevel::Warning);
    loadPatch();
  });
}

// Runs done once, after the last merge has reported; with nothing to merge it runs before this
// function returns. Repeated stamps are merged once, so "a", "b", "a" waits for two callbacks.
void UpdateUtil::syncStamps(const std::vector<std::string>& all, std::function<void()> done) {
  std::vector<std::string> stamps;
  for (const std::string& stamp : all) {
    if (std::find(stamps.begin(), stamps.end(), stamp) == stamps.end()) stamps.push_back(stamp);
  }
  NodesModel* nodes = host_.nodesModel();
  if (!nodes || stamps.empty()) return done();
  // Holds the full count before the first merge starts, so a merge that reports at once cannot
  // bring it to zero early.
  auto remaining = std::make_shared<size_t>(stamps.size());
  auto finished = std::make_shared<std::function<void()>>(std::move(done));
  for (const std::string& stamp : stamps) {
    nodes->syncNodesFrom(stamp, lifetime_.wrap([remaining, finished] {
      if (--*remaining == 0) (*finished)();
    }));
  }
}

// Both callers have made sure that the node last_id is in the cache; it is used here without a
// check. Each path through the callbacks ends in loadPatch, without which the check would never
// finish.
void UpdateUtil::linkNewContent() {
  NodesModel* nodes = host_.nodesModel();
  NodePtr last = nodes->getNodeById(update.last_id);
  // At the end of the story its last chapter end stays open with no successors: that is a
  // standstill as much as no current node at all.
  NodePtr current = nodes->getCurrentNodeCached();
  // Must be read before the link is saved: the current node may be the very one that is given a
  // successor, and then it would no longer count as ended.
  const bool ended = current && current->is(Node::CHAPTEREND) && current->children().empty();
  const bool stopped = !current || ended;

  // Starts from the node's existing payload so that its other keys survive the save; only children
  // is extended.
  nlohmann::json payload =
      last->nodePayload.is_object() ? last->nodePayload : nlohmann::json::object();
  nlohmann::json& children = payload["children"];
  if (!children.is_array()) children = nlohmann::json::array();
  std::vector<int64_t> known = last->children();
  // Keeps a repeated link from adding the successor twice: children [12] with connected_id 40
  // becomes [12, 40], and stays so the next time.
  if (std::find(known.begin(), known.end(), update.connected_id) == known.end()) {
    children.push_back(update.connected_id);
  }
  nodes->saveNode(last, {{"payload", payload.dump()}}, lifetime_.wrap([this, stopped, ended] {
    // A story still in progress needs only the link; it gets to the new part in its own course.
    if (!stopped) return loadPatch();
    trigger_Nextnode = true;
    // The ended chapter end is still open: the walk passes it into the new part by itself.
    if (ended) return loadPatch();
    NodesModel* model = host_.nodesModel();
    NodePtr start = model ? model->getNodeById(update.start_id) : nullptr;
    // The start node may not be in the cache yet, since a patch's nodes are normally merged only
    // in patchFinished. Its status is then written directly to the database row.
    if (start) {
      model->saveNode(start, {{"status", Node::OPEN}}, lifetime_.wrap([this] { loadPatch(); }));
    } else {
      host_.db().exec("UPDATE nodes SET status = ? WHERE id = ?",
                      DBParams::array({Node::OPEN, update.start_id}),
                      lifetime_.wrap([this](std::optional<int64_t>) { loadPatch(); }));
    }
  }));
}

// --- Finishing -------------------------------------------------------------------------------

void UpdateUtil::patchFinished() {
  finishPending_ = false;
  // Without a reload handler, a patch that asks for a restart is merged into the running game like
  // the others.
  if (restart_required && options_.reload) {
    // The reload drops this pipeline, so it runs after this call has returned.
    std::function<void()> reload = options_.reload;
    host_.log("UpdateUtil: the game reloads for the new content", fw::LogLevel::Info);
    // The reload is posted without the lifetime's wrapper, since stop has just reset that lifetime
    // and a wrapped callback would not run.
    stop();
    loop_.post(reload);
    return;
  }
  if (LanguageModel* lang = host_.langModel()) lang->reloadEntries();
  std::vector<std::string> stamps = std::move(appliedStamps_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly; patches applied
  // from now on collect in a fresh list.
  appliedStamps_.clear();
  // Every applied patch's nodes are merged, not only those of the first.
  syncStamps(stamps, [this] { nodesSynced(); });
}

void UpdateUtil::nodesSynced() {
  std::vector<std::string> fresh;
  // Takes only what was queued since the last merge: with filesLoaded_ at 2 and five entries,
  // indices 2 to 4. Repeats among them are dropped.
  for (size_t i = filesLoaded_; i < file_queue.size(); ++i) {
    if (std::find(fresh.begin(), fresh.end(), file_queue[i]) == fresh.end()) {
      fresh.push_back(file_queue[i]);
    }
  }
  filesLoaded_ = file_queue.size();
  if (assets_ && !fresh.empty()) {
    for (const std::string& path : fresh) assets_->enqueueStorage(path);
    // The handler is called repeatedly as the load advances; the shared flag lets the story start
    // once, and only when the new files are in.
    auto triggered = std::make_shared<bool>(false);
    assets_->loadQueue(lifetime_.wrap([this, triggered](double progress) {
      if (progress >= 1 && !*triggered) {
        *triggered = true;
        triggerNextnode();
      }
    }));
  } else {
    triggerNextnode();
  }
  // Does not wait for the assets, so the next check is scheduled even while they are still
  // loading.
  armTimer();
}

void UpdateUtil::triggerNextnode() {
  if (!trigger_Nextnode) return;
  ChatController* controller = host_.chatController();
  NodesModel* nodes = host_.nodesModel();
  // The flag is still set when this returns, so a later merge can set the story going once both
  // are there.
  if (!controller || !nodes) return;
  // Once: a second delivery of the same current nodes would play them twice.
  trigger_Nextnode = false;
  nodes->getCurrentNode(controller->receiver());
  if (options_.storyResumed) options_.storyResumed();
}

}  // namespace vedra
