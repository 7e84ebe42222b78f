#include "framework/services/UrlOpener.h"

#include <cctype>

namespace fw {

bool UrlOpener::isWebAddress(const std::string& url) {
  std::string scheme;
  size_t colon = url.find("://");
  if (colon == std::string::npos) return false;
  for (size_t i = 0; i < colon; ++i) {
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
  }
  if (scheme != "http" && scheme != "https") return false;
  // A host must follow, and nothing a shell or a launcher could read as a second argument.
  if (url.size() <= colon + 3) return false;
  for (unsigned char c : url) {
    if (c <= ' ' || c == 0x7f) return false;
  }
  return true;
}

}  // namespace fw
