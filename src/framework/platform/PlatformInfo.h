#pragma once
// What the desktop knows about itself: the player's preferred language and the operating
// system's name and version, for the settings and the device report.
#include <string>

namespace fw {

struct PlatformInfo {
  std::string language;      // "de", "en", ... of the first preferred locale; "" when unknown
  std::string osString;      // e.g. "Linux 6.1.0-18-amd64; Debian GNU/Linux 12 (bookworm)"
  std::string manufacturer;  // the machine's maker, or "PC"

  // Read from SDL (preferred locales, platform name) and the system (uname, os-release).
  static PlatformInfo read();
};

}  // namespace fw
