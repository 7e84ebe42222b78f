/*
 * Lays out one page of the decision pager once, when the view is built: the text is measured,
 * wrapped if too wide, and the bubble and mirrored tail are fitted around it at the stage's right
 * side. The text size is read only then, so a changed size needs a new page.
 */
#include "view/components/chat/entries/Decision.h"

#include <algorithm>

#include "framework/display/Image.h"
#include "framework/display/TextField.h"
#include "view/components/chat/ChatStyle.h"

namespace vedra {
namespace {
constexpr float EDGE = 24 + 7;  // stage edge to the bubble, as for answers
constexpr float PAD = 20;       // text inside the bubble, each side
constexpr float TEXT_TOP = 15;
}  // namespace

Decision::Decision(ChatHost& host, NodePtr decision)
    : MainView(host), node(std::move(decision)), chat_(host) {}

void Decision::buildView() {
  const float sx = static_cast<float>(app.stageScaleX());
  const float sy = static_cast<float>(app.stageScaleY());
  const float stageWidth = 640 * sx;
  // Invisible, but as wide as the stage: without it the page would be only as wide as its bubble.
  auto span = addChild(std::make_shared<fw::Image>(chat_.assets().getTexture("bg")));
  span->setSize(stageWidth, 1);
  span->setAlpha(0);
  span->setTouchable(false);

  const float maxWidth = stageWidth * 0.8f;
  auto text =
      std::make_shared<fw::TextField>(0, 0, chat_.transl(node->text("text_id")), "Lato-Light",
                                      30 * sy * static_cast<float>(chat_.textScale()), TEXT_COLOR);
  text->setLetterSpacing(ChatStyle::letterSpacing(-4));
  float width = maxWidth;
  // At scale 1, texts under 472 wide stay on one line (512 less 20 each side).
  if (text->textWidth() + 2 * PAD * sx < maxWidth) {
    width = std::max(text->textWidth() + 2 * PAD * sx, 2 * PAD * sx);
  } else {
    text->setWordWrap(true);
    text->setSize(maxWidth - 2 * PAD * sx, 0);
  }
  const float left = stageWidth - EDGE * sx - width;
  auto bubble = addChild(std::make_shared<fw::Image>(chat_.assets().getTexture("message_bg")));
  bubble->setScale9Corner(15);
  bubble->setSize(width, text->textHeight() + 2 * TEXT_TOP * sy);
  bubble->setX(left);
  if (auto arrow = chat_.assets().getTextureAsImage("bubble_arrow")) {
    // The contact's tail, mirrored: it points right from the bubble's top right corner, whose
    // rounding it covers.
    arrow->setSize(24 * sy, 20 * sy);
    arrow->setScaleX(-arrow->scaleX());
    // Mirrored, the tail extends left from its x: a bubble ending at 609 puts x at 621, so the
    // tail covers 597 to 621.
    arrow->setX(left + width - 12 * sy + arrow->width());
    addChild(arrow);
  }
  text->setPosition(left + PAD * sx, TEXT_TOP * sy);
  addChild(text);
}

}  // namespace vedra
