#pragma once
// File access for the install directory (read only) and the private storage (read, write,
// copy). Every function reports failure by its result and a message; none throws.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fw::files {

bool exists(const std::string& path);
bool isDirectory(const std::string& path);
std::optional<std::string> readText(const std::string& path, std::string* error = nullptr);
std::optional<std::vector<uint8_t>> readBytes(const std::string& path,
                                              std::string* error = nullptr);
// Writes to a temporary file beside the target and renames it, so a crash or a full disk never
// leaves a half-written file behind.
bool writeAtomic(const std::string& path, const void* data, size_t size,
                 std::string* error = nullptr);
bool writeAtomic(const std::string& path, const std::string& data, std::string* error = nullptr);
bool copyFile(const std::string& from, const std::string& to, std::string* error = nullptr);
// Removes what interrupted atomic writes left below dir: files named "<name>.tmp<PID>" whose
// process no longer runs. Gives the paths removed.
std::vector<std::string> removeStaleTemporaries(const std::string& dir);
bool makeDirectories(const std::string& path, std::string* error = nullptr);
bool remove(const std::string& path);
// Every regular file below dir, recursively, sorted by path.
std::vector<std::string> listFilesRecursive(const std::string& dir);
std::string baseName(const std::string& path);   // "a/b/c.png" -> "c"
std::string extension(const std::string& path);  // "a/b/c.PNG" -> "png"
std::string join(const std::string& a, const std::string& b);
// True when child, after resolving "." and "..", lies inside parent.
bool isInside(const std::string& parent, const std::string& child);

// $XDG_DATA_HOME/<app> or ~/.local/share/<app>.
std::string userDataDir(const std::string& app);
// The folder of the running executable.
std::string executableDir();

}  // namespace fw::files
