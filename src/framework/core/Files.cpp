/*
 * Reads, replaces, lists and names files, keeping no state between calls; a failed read or write
 * gives nullopt or false and fills the message if the caller passed one. Copies and string writes
 * end in the raw writeAtomic, which fills a temporary beside the target and renames it over.
 * removeStaleTemporaries parses the name that writeAtomic builds, so the two must change together.
 */
#include "framework/core/Files.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fw::files {
namespace fs = std::filesystem;

namespace {
void setError(std::string* error, const std::string& message) {
  if (error) *error = message;
}
}  // namespace

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool isDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

std::optional<std::string> readText(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    setError(error, "cannot open " + path + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::ostringstream out;
  // An empty file sets the fail bit on out, not on in, so it gives an empty string rather than
  // nullopt.
  out << in.rdbuf();
  if (in.bad()) {
    setError(error, "cannot read " + path);
    return std::nullopt;
  }
  return out.str();
}

std::optional<std::vector<uint8_t>> readBytes(const std::string& path, std::string* error) {
  auto text = readText(path, error);
  if (!text) return std::nullopt;
  return std::vector<uint8_t>(text->begin(), text->end());
}

bool writeAtomic(const std::string& path, const void* data, size_t size, std::string* error) {
  // Beside the target, so the rename stays within one file system; the process id keeps two
  // processes from sharing a temporary.
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    setError(error, "cannot create " + tmp + ": " + std::strerror(errno));
    return false;
  }
  // With size 0 nothing is written, so data may be null. Each later step stands before "&& ok" so
  // that it runs even after a failure.
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  ok = (std::fflush(f) == 0) && ok;
  // The data must reach the disk before the rename, or a power cut could leave the new name on
  // incomplete contents.
  ok = (::fsync(::fileno(f)) == 0) && ok;
  // Kept now because fclose may overwrite errno.
  int saved = errno;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::remove(tmp.c_str());
    setError(error, "cannot write " + path + ": " + std::strerror(saved ? saved : errno));
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    saved = errno;
    std::remove(tmp.c_str());
    setError(error, "cannot replace " + path + ": " + std::strerror(saved));
    return false;
  }
  return true;
}

bool writeAtomic(const std::string& path, const std::string& data, std::string* error) {
  return writeAtomic(path, data.data(), data.size(), error);
}

bool copyFile(const std::string& from, const std::string& to, std::string* error) {
  auto bytes = readText(from, error);
  if (!bytes) return false;
  return writeAtomic(to, *bytes, error);
}

std::vector<std::string> removeStaleTemporaries(const std::string& dir) {
  std::vector<std::string> removed;
  for (const std::string& path : listFilesRecursive(dir)) {
    const std::string name = fs::path(path).filename().string();
    const size_t at = name.rfind(".tmp");
    // "save.json.tmp4321" gives at = 9 and the digits "4321". A name with nothing before ".tmp" or
    // nothing after it is left alone.
    if (at == std::string::npos || at == 0 || at + 4 == name.size()) continue;
    const std::string digits = name.substr(at + 4);
    // Nine digits at most keep the number within stol and a 32-bit pid_t.
    if (digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    // A writer that still runs (another process on the same folder) finishes its own file.
    if (pid != ::getpid() && pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM)) continue;
    std::error_code ec;
    if (fs::remove(path, ec)) removed.push_back(path);
  }
  return removed;
}

bool makeDirectories(const std::string& path, std::string* error) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // An error is ignored when the folder is there after all.
  if (ec && !fs::is_directory(path)) {
    setError(error, "cannot create folder " + path + ": " + ec.message());
    return false;
  }
  return true;
}

bool remove(const std::string& path) {
  std::error_code ec;
  return fs::remove(path, ec);
}

std::vector<std::string> listFilesRecursive(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  // A missing dir ends the loop at once with an empty list; an error on the way keeps what was
  // found so far.
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) out.push_back(it->path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string baseName(const std::string& path) {
  return fs::path(path).stem().string();
}

std::string extension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  // tolower is undefined for negative char values, hence the unsigned char.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// An absolute b replaces a altogether.
std::string join(const std::string& a, const std::string& b) {
  return (fs::path(a) / b).string();
}

// Compares whole path components with symlinks resolved, so "/data/app2" is not inside
// "/data/app". A folder is not inside itself.
bool isInside(const std::string& parent, const std::string& child) {
  fs::path p = fs::weakly_canonical(fs::absolute(parent));
  fs::path c = fs::weakly_canonical(fs::absolute(child));
  auto [pi, ci] = std::mismatch(p.begin(), p.end(), c.begin(), c.end());
  return pi == p.end() && c != p;
}

// An empty variable counts as unset; without HOME the path starts at the current folder.
std::string userDataDir(const std::string& app) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return join(xdg, app);
  const char* home = std::getenv("HOME");
  return join(join(home && *home ? home : ".", ".local/share"), app);
}

std::string executableDir() {
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : p.parent_path().string();
}

}  // namespace fw::files
