#pragma once
// One page of a decision list: the decision's text in a bubble on the player's side, as the
// answer it would become. As wide as the stage, so the pager shows one per page.
#include "model/Node.h"
#include "view/ChatHost.h"
#include "view/MainView.h"

namespace vedra {

class Decision : public MainView {
 public:
  static constexpr uint32_t TEXT_COLOR = 0xF2F6FF;

  Decision(ChatHost& host, NodePtr node);
  const NodePtr node;

 protected:
  void buildView() override;

 private:
  ChatHost& chat_;
};

}  // namespace vedra
