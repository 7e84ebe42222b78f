/*
 * Builds a view's children once when it joins the stage and drops them when it leaves, with built_
 * pairing the two. The key helpers ignore auto-repeat, so a held key counts once.
 */
#include "view/MainView.h"

#include <random>
#include <utility>

#include "framework/animation/Juggler.h"

namespace vedra {

MainView::MainView(ViewHost& host) : app(host) {}

void MainView::onAddedToStage() {
  if (built_) return;
  built_ = true;
  buildView();
}

void MainView::onRemovingFromStage() {
  if (!built_) return;
  built_ = false;
  dropView();
}

MainView::~MainView() = default;

int64_t MainView::randomRange(int64_t lowest, int64_t highest) {
  // The distribution needs its lower bound first, so reversed bounds are swapped: (5, 2) draws
  // from 2 to 5.
  if (highest < lowest) std::swap(lowest, highest);
  thread_local std::mt19937_64 engine{std::random_device{}()};
  return std::uniform_int_distribution<int64_t>(lowest, highest)(engine);
}

bool MainView::isCloseKey(const fw::KeyEvent& key) {
  return key.type == fw::KeyEvent::KEY_DOWN && !key.repeat &&
         (key.key == fw::Key::Escape || key.key == fw::Key::Back);
}

bool MainView::isForwardKey(const fw::KeyEvent& key) {
  return key.type == fw::KeyEvent::KEY_DOWN && !key.repeat && key.key == fw::Key::Enter;
}

void MainView::dropView() {
  app.juggler().removeTweens(this);
  removeChildren();
}

}  // namespace vedra
