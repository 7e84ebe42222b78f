/*
 * Joins a row, kept as its own copy, to the tap on a button that a subclass lays out.
 */
#include "view/components/PromotedAppButton.h"

#include "App.h"
#include "framework/controls/Button.h"
#include "view/components/PromotedApp.h"

namespace vedra {

PromotedAppButton::PromotedAppButton(App& game, DBRow ad)
    : MainView(game), game_(game), ad_(std::move(ad)) {}

// Needs a non-null button, as the listener is added to it straight away.
void PromotedAppButton::setButton(std::shared_ptr<fw::Button> button) {
  button_ = std::move(button);
  button_->addEventListener(fw::Button::TRIGGERED,
                            lifetime.wrap([this](fw::Event&) { PromotedApp::open(game_, ad_); }));
}

}  // namespace vedra
