/*
 * Collects language, operating system and maker into one value, each from the best source that
 * answers. read() takes SDL's answers first, then replaces or extends the system string with uname
 * and os-release where they yield something. The file helpers return an empty string when a file
 * cannot be opened, and read() relies on that to skip a part or fall back.
 */
#include "framework/platform/PlatformInfo.h"

#include <SDL2/SDL.h>

#include <fstream>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/utsname.h>
#endif

namespace fw {
namespace {

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// PRETTY_NAME of os-release, unquoted: the distribution as its makers name it.
std::string distribution() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
      // 12 is the length of "PRETTY_NAME=", so the value starts right after the equals sign.
      std::string value = line.substr(12);
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')) {
        // Drops the first and last characters: a quoted value of 8 characters keeps the 6 between
        // the quotes.
        value = value.substr(1, value.size() - 2);
      }
      return trimmed(value);
    }
  }
  return "";
}

std::string firstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return trimmed(line);
}

}  // namespace

PlatformInfo PlatformInfo::read() {
  PlatformInfo info;
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    // Copied into the string before the list is freed, since the locale's text belongs to that
    // list.
    if (locales[0].language) info.language = locales[0].language;
    SDL_free(locales);
  }
  info.osString = SDL_GetPlatform();
#if defined(__unix__) || defined(__APPLE__)
  struct utsname system {};
  if (uname(&system) == 0) info.osString = std::string(system.sysname) + " " + system.release;
#endif
  std::string name = distribution();
  if (!name.empty()) info.osString += "; " + name;
  info.manufacturer = firstLine("/sys/class/dmi/id/sys_vendor");
  if (info.manufacturer.empty()) info.manufacturer = "PC";
  return info;
}

}  // namespace fw
