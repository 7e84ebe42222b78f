/*
 * Shows one still picture as the chat background, loading it by name if its texture is missing,
 * and removes the texture when the view is dropped.
 */
#include "view/components/chat/Backgrounds/AlternativeBg.h"

#include "framework/display/Image.h"
#include "view/ChatHost.h"

namespace vedra {

AlternativeBg::AlternativeBg(ChatHost& host, std::string name)
    : BackgroundView(host), current_bg_(std::move(name)) {
  setName("AlternativeBg " + current_bg_);
}

void AlternativeBg::buildView() {
  if (app.assets().hasTexture(current_bg_)) {
    build();
    return;
  }
  app.assets().enqueue("assets/graphics/content/bgs/" + current_bg_ + ".jpg");
  app.assets().loadQueue(lifetime.wrap([this](double progress) {
    // Progress below 1 is ignored, and a view already dropped or filled is left alone.
    if (progress >= 1 && isBuilt() && !hasPicture()) build();
  }));
}

void AlternativeBg::build() {
  if (auto picture = makePicture(current_bg_)) {
    addChild(picture);
  } else {
    app.log("AlternativeBg: there is no background picture " + current_bg_, fw::LogLevel::Warning);
  }
  applyStoredBrightness();
}

void AlternativeBg::dropView() {
  BackgroundView::dropView();
  // Removed even if it was loaded elsewhere, so a later build may have to load it again.
  app.assets().removeTexture(current_bg_);
}

}  // namespace vedra
