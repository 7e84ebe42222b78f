/*
 * Turns the difference between a built database and the story sources into an update folder. Data
 * runs from make, which compares both graphs and returns one JSON document with SQL statements,
 * file hashes and continuation ids, to write, which copies the files, saves the document and
 * announces it in the manifest one folder up. make reports problems to the diagnostics and still
 * returns a patch, so callers must look there before calling write. Both calls need the same
 * options, because write copies from the filesDir that make hashed.
 */
#include "StoryPatch.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string_view>

#include "StoryDatabase.h"
#include "StoryDiff.h"
#include "framework/core/Codecs.h"
#include "framework/core/Files.h"

namespace vedra::story {
namespace {

using What = StoryDiff::Change::What;
using ojson = nlohmann::ordered_json;

std::string number(int64_t value) { return std::to_string(value); }

// A label without an id compares unequal to any number, so it is passed over; null means no source
// node has this id. The pointer goes into story.nodes and holds only while that list is unchanged.
const Story::Node* sourceNode(const Story& story, int64_t id, const StoryIds& ids) {
  for (const Story::Node& node : story.nodes) {
    if (ids.node(node.label) == id) return &node;
  }
  return nullptr;
}

}  // namespace

// Doubling a quote keeps it inside a SQL literal: `it's` becomes `'it''s'`. The outer quotes are
// part of the result, so callers must not add their own.
std::string StoryPatch::quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

ojson StoryPatch::make(const StoryGraph& before, const Story& story, const StoryIds& ids,
                       const Options& options, Diagnostics& diagnostics) {
  const StoryGraph after = StoryGraph::fromSources(story, ids);
  const auto changes = StoryDiff(before, after, "the database").run(diagnostics);
  const std::string stamp = quoted(options.stamp);

  ojson patch = ojson::object();
  patch["app_version"] = options.version;
  patch["datetime"] = options.stamp;
  std::string filesError;
  ojson files;
  if (!listFiles(options, &files, &filesError)) diagnostics.error({options.filesDir, 0, 0}, filesError);
  patch["files"] = files;
  ojson statements = ojson::array();

  // The sources link the chapter after every node it continues, so those nodes change like any
  // other; the first of them is also the one the game links (a story resting there goes on).
  int64_t lastId = -1, connectedId = -1;
  if (story.continuations.size() > 1)
    diagnostics.error(story.continuations[1].pos, "one update continues the story in one place only");
  if (!story.continuations.empty()) {
    const Story::Continuation& continuation = story.continuations.front();
    connectedId = ids.node(continuation.first).value_or(-1);
    for (const std::string& label : continuation.after) {
      auto id = ids.node(label);
      // Having an id is not enough: a node that is new in this update has one too, yet no player's
      // story can be resting there.
      if (!id || !before.node(*id)) {
        diagnostics.error(continuation.pos, "`continues` names `" + label +
                                                "`, which the database built before does not hold");
        continue;
      }
      // The first known label wins: with a, b and c where a is unknown, b becomes last_id and c is
      // only checked.
      if (lastId < 0) lastId = *id;
    }
  }

  for (const auto& change : changes) {
    if (change.what == What::NodeRemoved || change.what == What::TextRemoved) {
      diagnostics.warning({}, "`" + change.name + "` (#" + number(change.id) +
                                  ") is gone from the sources; an update leaves it in the game");
    }
    if (change.what != What::NodeAdded && change.what != What::NodeChanged) continue;
    const Story::Node* node = sourceNode(story, change.id, ids);
    if (!node) continue;
    // Quoting comes after the dump, so an apostrophe anywhere in the JSON is doubled as well.
    const std::string payload = quoted(StoryDatabase::resolvedPayload(*node, ids).dump());
    if (change.what == What::NodeAdded) {
      statements.push_back(
          "INSERT INTO nodes (id, chapter_id, type, payload, status, sort, date_start, "
          "date_delay, read, chat_type_id, modified) VALUES (" +
          number(change.id) + ", " + number(node->chapter) + ", " + quoted(node->type) + ", " +
          payload + ", 'closed', 0, -1, -1, 0, NULL, " + stamp + ")");
    } else {
      // A player's progress (status, dates, read) stays as it is.
      statements.push_back("UPDATE nodes SET chapter_id = " + number(node->chapter) +
                           ", type = " + quoted(node->type) + ", payload = " + payload +
                           ", modified = " + stamp + " WHERE id = " + number(change.id));
    }
  }
  // Text statements follow all node statements. A text change is matched by its row id, so textIds
  // is searched for the identifier and language that own it.
  for (const auto& change : changes) {
    if (change.what != What::TextAdded && change.what != What::TextChanged) continue;
    for (const auto& [identifier, languages] : after.textIds) {
      for (const auto& [language, id] : languages) {
        if (id != change.id) continue;
        const std::string text = quoted(after.text(identifier, language));
        if (change.what == What::TextAdded) {
          statements.push_back("INSERT INTO texts (id, identifier, language, text, modified) VALUES (" +
                               number(id) + ", " + quoted(identifier) + ", " + quoted(language) +
                               ", " + text + ", " + stamp + ")");
        } else {
          statements.push_back("UPDATE texts SET text = " + text + ", modified = " + stamp +
                               " WHERE id = " + number(id));
        }
      }
    }
  }
  patch["database"] = statements;
  // A chapter the database holds already was published before: linking it again would open
  // its first node a second time for a player who has finished it.
  patch["new_content"] = lastId >= 0 && connectedId >= 0 && !before.node(connectedId);
  // The ids are written even when new_content is false, so that flag has to be read first. If node
  // 40 continues after shipped node 12 and the old database lacks 40, new_content is true, last_id
  // 12, and connected_id and start_id are both 40.
  patch["last_id"] = lastId;
  patch["connected_id"] = connectedId;
  patch["start_id"] = connectedId;
  return patch;
}

// Signs the bytes of data exactly as given, so a game must check the same bytes, down to the final
// line break that write adds. On failure the signature is left alone and error says why.
bool StoryPatch::sign(const std::string& keyPemPath, const std::string& data, std::string* signature,
                      std::string* error) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(keyPemPath.c_str(), "rb"), &std::fclose);
  if (!file) {
    *error = "cannot read the key " + keyPemPath;
    return false;
  }
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
      PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
  // The type check also protects the fixed buffer below: an Ed25519 signature has 64 bytes, while
  // an RSA key could need far more.
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
    *error = keyPemPath + " holds no Ed25519 private key (PEM)";
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char raw[64];
  size_t size = sizeof(raw);
  // Ed25519 does its own hashing, so the digest stays null and the data goes through the one-shot
  // call instead of update and final steps.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), raw, &size, reinterpret_cast<const unsigned char*>(data.data()),
                     data.size()) != 1) {
    *error = "signing failed";
    return false;
  }
  // Base64 turns each started group of 3 bytes into 4 characters: (64 + 2) / 3 = 22 groups, 88
  // characters, plus the NUL that EVP_EncodeBlock appends but does not count in its result.
  unsigned char text[4 * ((sizeof(raw) + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(text, raw, static_cast<int>(size));
  signature->assign(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
  return true;
}

namespace {

// The patch folder and the channel folder above it, where the manifest lives.
std::pair<std::filesystem::path, std::filesystem::path> folders(const std::string& outputDir) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::absolute(outputDir).lexically_normal();
  // A trailing slash leaves an empty file name: without this step `out/v2/` would give a patch
  // folder with no name and `out/v2` as the channel instead of `out`.
  const fs::path folder = dir.filename().empty() ? dir.parent_path() : dir;
  return {folder, folder.parent_path()};
}

}  // namespace

// Names are all collected and checked before the first file is hashed. A file that cannot be read
// ends the second pass and leaves the entries made so far in the list.
bool StoryPatch::listFiles(const Options& options, ojson* files, std::string* error) {
  *files = ojson::array();
  if (options.filesDir.empty()) return true;
  if (!fw::files::isDirectory(options.filesDir)) {
    *error = options.filesDir + " is not a folder";
    return false;
  }
  // The names the reference server serves: no hidden files, nothing that needs escaping.
  static const std::regex plain("[A-Za-z0-9_][A-Za-z0-9_.@-]{0,127}");
  std::vector<std::string> names;
  const std::string root = std::filesystem::path(options.filesDir).lexically_normal().string();
  for (const std::string& path : fw::files::listFilesRecursive(options.filesDir)) {
    const std::string rel =
        std::filesystem::path(path).lexically_normal().lexically_relative(root).generic_string();
    std::stringstream segments(rel);
    std::string segment;
    while (std::getline(segments, segment, '/')) {
      if (!std::regex_match(segment, plain)) {
        *error = "`" + rel + "` is not a plain file name (letters, digits, _ . @ -); the server "
                 "would not serve it";
        return false;
      }
    }
    names.push_back(rel);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& rel : names) {
    auto bytes = fw::files::readBytes(fw::files::join(options.filesDir, rel), error);
    if (!bytes) return false;
    const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // The prefix must stay `files/`: write cuts these 6 characters off again to find the source
    // file.
    files->push_back({{"path", "files/" + rel},
                      {"target", "files/" + rel},
                      {"sha256", fw::codecs::sha256Hex(view)}});
  }
  return true;
}

std::optional<ojson> StoryPatch::readManifest(const Options& options, std::string* error) {
  namespace fs = std::filesystem;
  const fs::path manifestPath = folders(options.outputDir).second / "app_update.json";
  if (!fs::exists(manifestPath)) return ojson::array();
  auto text = fw::files::readText(manifestPath.string(), error);
  if (!text) return std::nullopt;
  // With exceptions off, a syntax error gives a discarded value, which is no array, so broken JSON
  // and JSON of another shape end in the same error.
  ojson manifest = ojson::parse(*text, nullptr, false);
  if (!manifest.is_array()) {
    *error = manifestPath.string() + " is not a list of updates; left as it is";
    return std::nullopt;
  }
  return manifest;
}

// The manifest is written last, so a failure while copying or saving the patch leaves it
// untouched; files already copied stay. The patch must hold a `files` list, as make's result does,
// because the lookup on a const object has no fallback.
bool StoryPatch::write(const ojson& patch, const Options& options, std::string* error) {
  namespace fs = std::filesystem;
  const auto [dir, channel] = folders(options.outputDir);
  const std::string folder = dir.filename().string();
  // The manifest is read first: one that cannot be merged leaves the folder as it was.
  const std::optional<ojson> manifest = readManifest(options, error);
  if (!manifest) return false;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    *error = "cannot make " + dir.string() + ": " + ec.message();
    return false;
  }
  auto put = [&](const fs::path& path, const std::string& content) {
    if (!fw::files::writeAtomic(path.string(), content, error)) return false;
    if (options.signingKey.empty()) return true;
    std::string signature;
    return sign(options.signingKey, content, &signature, error) &&
           fw::files::writeAtomic(path.string() + ".sig", signature + "\n", error);
  };
  for (const auto& file : patch["files"]) {
    // The patch's own files, copied from the author's folder beside the patch file.
    const std::string path = file["path"].get<std::string>();
    const fs::path to = dir / path;
    fs::create_directories(to.parent_path(), ec);
    if (ec || !fw::files::copyFile(fw::files::join(options.filesDir, path.substr(6)), to.string(),
                                   error)) {
      if (ec) *error = "cannot make " + to.parent_path().string() + ": " + ec.message();
      return false;
    }
  }
  if (!put(dir / "patch.json", patch.dump(2) + "\n")) return false;
  ojson kept = ojson::array();
  for (const auto& entry : *manifest) {
    // Dropping the entry of the same folder means that writing a patch again replaces its
    // announcement instead of doubling it. Entries that are no objects are kept.
    if (!(entry.is_object() && entry.value("update_path", "") == folder)) kept.push_back(entry);
  }
  kept.push_back({{"app_version", options.version},
                  {"restart_required", options.restartRequired},
                  {"update_path", folder},
                  {"update_config", "patch.json"}});
  // Entries without a numeric version count as 0 and come first. Equal versions keep their order,
  // so the new entry, appended last, follows them; 1.1, 1.3 and a new 1.2 end as 1.1, 1.2, 1.3.
  std::stable_sort(kept.begin(), kept.end(), [](const ojson& a, const ojson& b) {
    auto version = [](const ojson& e) {
      return e.is_object() && e.contains("app_version") && e["app_version"].is_number()
                 ? e["app_version"].get<double>()
                 : 0.0;
    };
    return version(a) < version(b);
  });
  return put(channel / "app_update.json", kept.dump(2) + "\n");
}

}  // namespace vedra::story
