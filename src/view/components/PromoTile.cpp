/*
 * Stacks heading, picture and description downwards, each placed by the measured height of what is
 * above it, and sizes the button to the sum at the end.
 */
#include "view/components/PromoTile.h"

#include "framework/controls/Button.h"
#include "framework/display/Image.h"
#include "framework/display/Sprite.h"
#include "framework/display/TextField.h"

namespace vedra::PromoTile {

std::shared_ptr<fw::Button> build(fw::Sprite& parent, float s, float width,
                                  const std::string& title, std::shared_ptr<fw::Texture> picture,
                                  float pictureSize, const std::string& description,
                                  std::shared_ptr<fw::TextField>* descriptionOut) {
  // Added first, the button lies beneath the texts and picture; those are untouchable, so a tap on
  // them reaches it.
  auto button = parent.addChild(std::make_shared<fw::Button>());
  button->setDownScale(0.97f);
  auto heading = std::make_shared<fw::TextField>(width, 0, title, "HelvBd", 22 * s, 0xF2F6FF);
  heading->setAlign(fw::TextAlign::Center);
  heading->setTouchable(false);
  // A title too wide for the tile shrinks one unit at a time, until it fits or its size is 10 or
  // less.
  while (heading->fontSize() > 10 && heading->textWidth() > width) {
    heading->setFontSize(heading->fontSize() - 1);
  }
  parent.addChild(heading);
  const float pictureY = heading->textHeight() + 8 * s;
  auto image = std::make_shared<fw::Image>(std::move(picture));
  image->setSize(pictureSize * s, pictureSize * s);
  image->setPosition((width - pictureSize * s) / 2, pictureY);
  image->setTouchable(false);
  parent.addChild(image);
  auto text = std::make_shared<fw::TextField>(width, 0, description, "HelvLt", 20 * s, 0xC9D6EE);
  text->setWordWrap(true);
  text->setAlign(fw::TextAlign::Center);
  text->setPosition(0, pictureY + pictureSize * s + 8 * s);
  text->setTouchable(false);
  parent.addChild(text);
  // Only now is the height known, since the description wraps.
  button->setSize(width, text->y() + text->textHeight());
  if (descriptionOut) *descriptionOut = text;
  return button;
}

}  // namespace vedra::PromoTile
