#pragma once
// A content update made from the sources: what changed against a database built before (nodes
// and texts added or changed, by stable id) as the statements of one patch file, the way the
// story goes on (a chapter that `continues` after nodes of the shipped story) and the manifest
// entry that announces it. Optionally signed with an Ed25519 key so a game holding the public
// key takes it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Diagnostics.h"
#include "Story.h"
#include "StoryGraph.h"
#include "StoryIds.h"

namespace vedra::story {

class StoryPatch {
 public:
  struct Options {
    std::string outputDir;   // the patch folder; the manifest lives in its parent folder
    std::string stamp;       // `datetime` of the patch and `modified` of every row it writes
    double version = 0;      // app_version of the patch and its manifest entry
    bool restartRequired = false;
    std::string signingKey;  // PEM file of an Ed25519 private key; empty: unsigned
    // Pictures and sounds the update brings: every file below it goes to the patch folder's
    // files/ and to the game's assets/files/ under the same relative name. Empty: none.
    std::string filesDir;
  };

  // The patch file's content; errors (an unknown node to continue after, a removed node) go to
  // diagnostics.
  static nlohmann::ordered_json make(const StoryGraph& before, const Story& story,
                                     const StoryIds& ids, const Options& options,
                                     Diagnostics& diagnostics);
  // Writes DIR/patch.json and merges the entry into DIR/../app_update.json (an entry of the same
  // folder is replaced, the list kept by version); with a key, a .sig beside each.
  static bool write(const nlohmann::ordered_json& patch, const Options& options, std::string* error);
  // The `files` entries for options.filesDir (path, target, sha256), by name; false and why when
  // a file cannot be read or has a name the server would not serve.
  static bool listFiles(const Options& options, nlohmann::ordered_json* files, std::string* error);
  // The manifest beside the patch folder: an empty list when there is none; nullopt and why when
  // it cannot be read or is not a list (it is then left as it is).
  static std::optional<nlohmann::ordered_json> readManifest(const Options& options,
                                                           std::string* error);

  // A SQL text literal.
  static std::string quoted(const std::string& text);
  // The detached signature of data as Base64 text.
  static bool sign(const std::string& keyPemPath, const std::string& data, std::string* signature,
                   std::string* error);
};

}  // namespace vedra::story
