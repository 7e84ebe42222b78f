#pragma once
// Opens a web address in the system's browser or store. The desktop hands it to the platform
// (SdlUrlOpener); tests record the addresses instead. Only http and https addresses are opened:
// an address from a server must never start a program or open a local file. UI thread only.
#include <string>
#include <vector>

namespace fw {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // False when the address was refused or the platform could not open it.
  bool open(const std::string& url) { return isWebAddress(url) && openWebAddress(url); }
  static bool isWebAddress(const std::string& url);

 protected:
  virtual bool openWebAddress(const std::string& url) = 0;
};

// Keeps every address it was asked to open, in order.
class RecordingUrlOpener : public UrlOpener {
 public:
  std::vector<std::string> opened;

 protected:
  bool openWebAddress(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
};

}  // namespace fw
