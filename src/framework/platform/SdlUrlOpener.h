#pragma once
// Web addresses opened by the platform's browser (SDL_OpenURL). UI thread only.
#include "framework/services/UrlOpener.h"

namespace fw {

class SdlUrlOpener : public UrlOpener {
 protected:
  bool openWebAddress(const std::string& url) override;
};

}  // namespace fw
