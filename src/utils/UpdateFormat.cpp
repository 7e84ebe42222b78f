/*
 * Turns the bytes of an update into checked values and decides what a patch may do. Both parsers
 * go through parseJson and then read single members with small tolerant converters, which answer a
 * missing or odd value with NaN, -1, false or an empty text instead of failing. The path checks,
 * the signature check and the statement rule stand apart from the parsers and are called by the
 * code that fetches, stores and runs the patch. No state is shared between calls, and failures
 * come back as return values with an optional reason.
 */
#include "utils/UpdateFormat.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <nlohmann/json.hpp>

#include "framework/core/Codecs.h"

namespace vedra::update {
namespace {

using json = nlohmann::json;

// A number, or a text that is one ("5", " 5.5 "); NaN otherwise.
double number(const json& value) {
  // Examples: 5 and "5" give 5, true gives 1, "5x" and "" give NaN. A text such as "inf" is a
  // number to strtod, so callers that need a finite value must test for it.
  if (value.is_number()) return value.get<double>();
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (!value.is_string()) return std::numeric_limits<double>::quiet_NaN();
  const std::string& text = value.get_ref<const std::string&>();
  char* end = nullptr;
  double parsed = std::strtod(text.c_str(), &end);
  // strtod leaves end at the start when it found no number at all; without this test an empty text
  // would count as 0.
  if (end == text.c_str()) return std::numeric_limits<double>::quiet_NaN();
  while (*end == ' ' || *end == '\t') ++end;
  return *end == '\0' ? parsed : std::numeric_limits<double>::quiet_NaN();
}

// A missing key and a parent that is no object both read as JSON null, so callers need no test of
// their own. The null is static because a reference to it is returned.
const json& member(const json& object, const char* key) {
  static const json none;
  if (!object.is_object()) return none;
  auto it = object.find(key);
  return it == object.end() ? none : *it;
}

std::string text(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  // A folder named by a whole number may be given without quotes: 12 becomes "12". A fraction such
  // as 1.5 becomes empty.
  if (value.is_number_integer()) return std::to_string(value.get<int64_t>());
  return "";
}

bool flag(const json& value) {
  // true, 1 and "1" are set. The text "true" is not: it is no number, and NaN equals nothing.
  return value.is_boolean() ? value.get<bool>() : number(value) == 1;
}

int64_t id(const json& value) {
  double n = number(value);
  // The bound lies just below 2^53 (about 9.007e15), up to which a double holds every whole number
  // exactly. 12.5 or a missing member gives -1.
  if (!std::isfinite(n) || n != std::floor(n) || std::fabs(n) > 9.0e15) return -1;
  return static_cast<int64_t>(n);
}

bool isHex64(const std::string& s) {
  return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Changes ASCII letters only and ignores the locale, which matches how SQLite compares the names
// of tables, columns and functions.
std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::optional<json> parseJson(std::string_view bytes, std::string* error) {
  try {
    return json::parse(bytes.begin(), bytes.end());
  } catch (const json::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

// Functions that read or write files, load code or hand the engine a pointer.
bool reachesFiles(std::string name) {
  name = lower(std::move(name));
  static const char* const refused[] = {
      "load_extension",   "readfile", "writefile",     "edit",          "fts3_tokenizer",
      "sqlcipher_export", "zipfile",  "zipfile_cds",   "fsdir",         "sqlar_compress",
      "sqlar_uncompress", "lsmode",   "sqlite_dbpage", "fts5_source_id"};
  // The whole name must match, so a function that is not in the list is allowed. One added to the
  // engine that reaches files has to be added here too.
  return std::find(std::begin(refused), std::end(refused), name) != std::end(refused);
}

bool isStoryTable(std::string name) {
  name = lower(std::move(name));
  static const char* const tables[] = {"nodes",   "texts",      "variables", "achievements",
                                       "rewards", "chat_types", "ads"};
  return std::find(std::begin(tables), std::end(tables), name) != std::end(tables);
}

}  // namespace

std::optional<std::vector<ManifestEntry>> parseManifest(std::string_view bytes,
                                                        std::string* error) {
  std::optional<json> doc = parseJson(bytes, error);
  if (!doc) return std::nullopt;
  if (!doc->is_array()) {
    if (error) *error = std::string("the manifest is a JSON ") + doc->type_name() + ", not a list";
    return std::nullopt;
  }
  std::vector<ManifestEntry> entries;
  entries.reserve(doc->size());
  for (const json& element : *doc) {
    // An element that is no object is still appended with its defaults. Its NaN version is never
    // greater than the current one, so the update passes it over.
    ManifestEntry entry;
    if (element.is_object()) {
      entry.app_version = number(member(element, "app_version"));
      entry.restart_required = flag(member(element, "restart_required"));
      entry.update_path = text(member(element, "update_path"));
      entry.update_config = text(member(element, "update_config"));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<PatchFile> parsePatchFile(std::string_view bytes, std::string* error) {
  std::optional<json> doc = parseJson(bytes, error);
  if (!doc) return std::nullopt;
  // Every refusal drops the whole patch, including the parts already read.
  auto refuse = [error](const std::string& why) -> std::optional<PatchFile> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (!doc->is_object()) return refuse(std::string("the patch is a JSON ") + doc->type_name());
  PatchFile patch;
  patch.app_version = number(member(*doc, "app_version"));
  if (!std::isfinite(patch.app_version)) return refuse("the patch has no numeric app_version");
  const json& datetime = member(*doc, "datetime");
  patch.datetime = datetime.is_string() ? datetime.get<std::string>() : "";
  const json& database = member(*doc, "database");
  // A patch without statements is valid and may bring only files. A list with one element that is
  // no text is refused as a whole, since leaving out one statement would change what the others
  // do.
  if (!database.is_null()) {
    if (!database.is_array()) return refuse("the patch's database is not a list");
    for (const json& statement : database) {
      if (!statement.is_string()) return refuse("a statement of the patch is not a text");
      patch.database.push_back(statement.get<std::string>());
    }
  }
  const json& files = member(*doc, "files");
  if (files.is_array()) {
    for (const json& file : files) {
      const json& path = member(file, "path");
      const json& target = member(file, "target");
      if (!path.is_string() || !target.is_string()) continue;
      PatchFileEntry entry{path.get<std::string>(), target.get<std::string>(), ""};
      const json& sha = member(file, "sha256");
      if (sha.is_string()) {
        // Lower-cased first, because the digest is later compared as plain text with a computed
        // one.
        entry.sha256 = lower(sha.get<std::string>());
        // A checksum that cannot match anything would fail late and silently; say it now.
        if (!isHex64(entry.sha256)) return refuse("the sha256 of " + entry.path + " is no digest");
      }
      patch.files.push_back(std::move(entry));
    }
  }
  patch.new_content = flag(member(*doc, "new_content"));
  patch.last_id = id(member(*doc, "last_id"));
  patch.connected_id = id(member(*doc, "connected_id"));
  patch.start_id = id(member(*doc, "start_id"));
  return patch;
}

bool isRelativeInside(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  // Read as unsigned, because a UTF-8 byte above 0x7f could be negative as a plain char and would
  // then count as a control character.
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  }
  size_t start = 0;
  // Compares whole segments: "a/../b" is refused at its second one, while "a..b" passes. With <=,
  // the empty segment after a trailing slash is visited too; substr allows a start equal to the
  // size.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool isUrlPathInside(std::string_view path) {
  return isRelativeInside(path) && path.find_first_of("?#") == std::string_view::npos &&
         path.find("://") == std::string_view::npos;
}

bool verifySignature(std::string_view publicKey, std::string_view data, std::string_view signature,
                     std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  std::optional<std::string> key = fw::codecs::base64Decode(publicKey);
  if (!key || key->size() != 32) return fail("the update key is not Base64 of 32 bytes");
  std::string sig(signature);
  // The length tells the two forms apart: 64 raw bytes are 88 characters in Base64, or 86 without
  // padding. Only the text form is trimmed, since a raw signature may itself end in a byte that
  // looks like a line break.
  if (sig.size() != 64) {
    while (!sig.empty() && (sig.back() == '\n' || sig.back() == '\r' || sig.back() == ' ')) {
      sig.pop_back();
    }
    std::optional<std::string> decoded = fw::codecs::base64Decode(sig);
    if (!decoded) return fail("the signature is neither 64 bytes nor their Base64");
    sig = std::move(*decoded);
  }
  if (sig.size() != 64) return fail("the signature is not 64 bytes long");
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char*>(key->data()), key->size()),
      &EVP_PKEY_free);
  if (!pkey) return fail("the update key is not an Ed25519 key");
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // The digest argument must be null for Ed25519, which does its own hashing; for the same reason
  // the data is verified in one call and not in pieces.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return fail("the signature check cannot be set up");
  }
  int ok =
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size());
  // Only 1 means a match. OpenSSL can also return a negative value for an error, which would count
  // as true in a plain test.
  return ok == 1 ? true : fail("the signature does not match");
}

bool allowedInPatch(const DBAction& action) {
  using Kind = DBAction::Kind;
  switch (action.kind) {
    // Only says that a SELECT occurs. The columns it touches are reported as separate Read actions
    // and judged there.
    case Kind::Select:
      return true;
    case Kind::Read:
      return isStoryTable(action.table) || lower(action.table) == "settings";
    case Kind::Insert:
    case Kind::Delete:
      return isStoryTable(action.table);
    // SQLite reports an UPDATE once for each column it sets, so a statement that writes version
    // and another settings column is refused for the other one. UpdateUtil needs the version
    // exception for its own statement, which runs under this same rule.
    case Kind::Update:
      return isStoryTable(action.table) ||
             (lower(action.table) == "settings" && lower(action.column) == "version");
    case Kind::Function:
      return !reachesFiles(action.detail);
    default:
      return false;  // schema changes, pragmas, attach and detach, triggers, views, ...
  }
}

DBAuthorizer patchAuthorizer() {
  return [](const DBAction& action) { return allowedInPatch(action); };
}

}  // namespace vedra::update
