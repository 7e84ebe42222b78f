#pragma once
// What a content update from the server is made of, read without trusting it: the manifest
// (app_update.json, a list of patches), a patch file (its files, its statements and how it
// continues the story), the checks a path must pass before it is fetched or written, the
// detached Ed25519 signatures of signed updates, and the rule that limits a patch's statements
// to the story's own tables. Pure functions, any thread; nothing here touches a file or the
// database.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/connection/local/DBTypes.h"

namespace vedra::update {

// One element of the manifest. An element that is no object reads with no version (NaN), so it
// is skipped like any entry that brings nothing newer.
struct ManifestEntry {
  double app_version = std::numeric_limits<double>::quiet_NaN();
  bool restart_required = false;
  std::string update_path;    // folder of the patch, relative to the update base
  std::string update_config;  // file name of the patch file inside that folder
};

// A file to download: `path` below the patch folder, stored at "assets/" + `target`.
struct PatchFileEntry {
  std::string path;
  std::string target;
  std::string sha256;  // lower-case hex of the bytes; empty: not checked
};

struct PatchFile {
  double app_version = std::numeric_limits<double>::quiet_NaN();
  std::string datetime;  // the `modified` stamp of every node the statements write
  std::vector<PatchFileEntry> files;
  std::vector<std::string> database;  // run in this order as one transaction
  bool new_content = false;
  int64_t last_id = -1;
  int64_t connected_id = -1;
  int64_t start_id = -1;
};

// The manifest's whole body as UTF-8 JSON text of a list; nullopt and the parser's message
// otherwise.
std::optional<std::vector<ManifestEntry>> parseManifest(std::string_view bytes,
                                                        std::string* error = nullptr);
// A patch file: a JSON object whose `app_version` is a number and whose `database`, when given,
// is a list of texts. Other members are read tolerantly (a number given as text, a flag as 1);
// `files` entries without a text `path` and `target` are left out.
std::optional<PatchFile> parsePatchFile(std::string_view bytes, std::string* error = nullptr);

// A relative path that stays below its folder: not empty, not absolute, no ".." segment, no
// control character or backslash. Targets in storage and the paths fetched below the update
// base must both be one.
bool isRelativeInside(std::string_view path);
// Additionally no query, fragment or scheme, so the address stays below the update base.
bool isUrlPathInside(std::string_view path);

// Verifies a detached Ed25519 signature. publicKey is the Base64 of the 32 raw key bytes (as in
// the configuration); signature the 64 raw bytes or their Base64 text. False, and why, for a
// key or signature that cannot be used or does not match.
bool verifySignature(std::string_view publicKey, std::string_view data, std::string_view signature,
                     std::string* error = nullptr);

// What a patch's statements may do: INSERT, UPDATE, DELETE and SELECT on the story's own tables
// (nodes, texts, variables, achievements, rewards, chat_types, ads), read the settings row and
// write its `version`, and call functions that do not reach files. ATTACH, DETACH, PRAGMA,
// schema changes, triggers, views, VACUUM and everything else are refused.
bool allowedInPatch(const DBAction& action);
DBAuthorizer patchAuthorizer();

}  // namespace vedra::update
