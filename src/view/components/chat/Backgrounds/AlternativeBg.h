#pragma once
// A still chat background: one picture the story or the chat type names, with the brightness
// filter every background has. It loads its picture itself when the start-up did not.
// Takes no touches. UI thread only.
#include <string>

#include "view/components/chat/Backgrounds/BackgroundView.h"

namespace vedra {

class AlternativeBg : public BackgroundView {
 public:
  AlternativeBg(ChatHost& host, std::string name);

  const std::string& current_bg() const { return current_bg_; }
  bool hasPicture() const { return numChildren() > 0; }

 protected:
  void buildView() override;
  void dropView() override;

 private:
  void build();

  const std::string current_bg_;
};

}  // namespace vedra
