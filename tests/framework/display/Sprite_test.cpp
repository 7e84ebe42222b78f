// Children order and the events of joining and leaving the stage.
#include "framework/display/Sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/display/Quad.h"
#include "framework/display/Stage.h"

namespace fw {
namespace {

std::shared_ptr<Quad> named(const std::string& name) {
  auto q = std::make_shared<Quad>();
  q->setName(name);
  return q;
}

std::string order(const Sprite& s) {
  std::string out;
  for (const auto& child : s.children()) out += child->name();
  return out;
}

TEST(SpriteTest, ChildrenKeepTheirOrderThroughIndexMovesSwapsAndRemovals) {
  Sprite s;
  auto a = s.addChild(named("a"));
  auto b = s.addChild(named("b"));
  auto c = s.addChildAt(named("c"), 0);
  s.addChildAt(named("d"), 99);  // clamped to the top
  EXPECT_EQ(order(s), "cabd");
  EXPECT_EQ(s.getChildIndex(b.get()), 2);
  EXPECT_EQ(s.getChildIndex(nullptr), -1);
  s.setChildIndex(c.get(), 3);
  EXPECT_EQ(order(s), "abdc");
  s.swapChildren(a.get(), c.get());
  EXPECT_EQ(order(s), "cbda");
  s.addChild(b);  // re-adding moves it to the top
  EXPECT_EQ(order(s), "cdab");
  EXPECT_EQ(s.getChildByName("d")->name(), "d");
  EXPECT_EQ(s.getChildAt(-1)->name(), "b");
  s.removeChildren(1, 3);
  EXPECT_EQ(order(s), "cb");
  EXPECT_EQ(a->parent(), nullptr);

  Sprite other;
  other.addChild(c);  // a child changes parents
  EXPECT_EQ(order(s), "b");
  EXPECT_EQ(c->parent(), &other);
}

TEST(SpriteTest, AContainerCannotContainItself) {
  auto outer = std::make_shared<Sprite>();
  auto inner = outer->addChild(std::make_shared<Sprite>());
  inner->addChild(outer);
  outer->addChild(outer);
  EXPECT_EQ(outer->parent(), nullptr);
  EXPECT_EQ(inner->numChildren(), 0);
  EXPECT_EQ(outer->numChildren(), 1);
}

// A view that builds its children when first shown and drops them when removed.
class View : public Sprite {
 public:
  View() {
    addEventListener(ADDED_TO_STAGE, [this](Event&) {
      ++added;
      addChild(named("built"));
    });
    addEventListener(REMOVED_FROM_STAGE, [this](Event&) {
      ++removed;
      sawStageWhenRemoved = stage() != nullptr;
      removeChildren();
    });
  }
  int added = 0, removed = 0;
  bool sawStageWhenRemoved = false;
};

TEST(SpriteTest, StageEventsReachEverySubtreeObjectOnce) {
  auto stage = Stage::create(nullptr);
  auto root = std::make_shared<Sprite>();
  auto view = root->addChild(std::make_shared<View>());
  auto leaf = view->addChild(named("leaf"));
  int leafAdded = 0, leafRemoved = 0;
  leaf->addEventListener(DisplayObject::ADDED_TO_STAGE, [&](Event&) { ++leafAdded; });
  leaf->addEventListener(DisplayObject::REMOVED_FROM_STAGE, [&](Event&) { ++leafRemoved; });
  EXPECT_EQ(view->added, 0);  // no stage yet

  stage->addChild(root);
  EXPECT_EQ(view->added, 1);
  EXPECT_EQ(leafAdded, 1);
  EXPECT_EQ(view->numChildren(), 2);  // leaf and the built child, built once
  EXPECT_EQ(view->getChildByName("built")->stage(), stage.get());

  root->removeFromParent();
  EXPECT_EQ(view->removed, 1);
  EXPECT_EQ(leafRemoved, 1);
  EXPECT_TRUE(view->sawStageWhenRemoved);
  EXPECT_EQ(view->numChildren(), 0);
  EXPECT_EQ(leaf->stage(), nullptr);
  EXPECT_EQ(root->stage(), nullptr);

  stage->addChild(root);  // shown again: built again
  EXPECT_EQ(view->added, 2);
  EXPECT_EQ(view->numChildren(), 1);
}

// A view that builds and drops itself in the stage hooks, as the game's views do.
class HookedView : public Sprite {
 public:
  std::string log;

 protected:
  void onAddedToStage() override {
    log += "build(" + std::to_string(stage() != nullptr) + ")";
    addChild(named("built"));
  }
  void onRemovingFromStage() override {
    log += "drop(" + std::to_string(stage() != nullptr) + ")";
    removeChildren();
  }
};

// The hooks run once per joining and leaving, for views deep in a subtree too: joining, after
// the whole subtree is on the stage and before the view's own listeners hear of it (they find it
// built); leaving, while it still reaches the stage and before its listeners hear of it.
TEST(SpriteTest, AViewBuildsBeforeItsStageListenersAndDropsBeforeTheyHearItLeave) {
  auto stage = Stage::create(nullptr);
  auto root = std::make_shared<Sprite>();
  auto outer = root->addChild(std::make_shared<HookedView>());
  auto inner = outer->addChild(std::make_shared<HookedView>());
  std::string heard;
  for (const auto& view : {outer, inner}) {
    const std::string name = view == outer ? "outer" : "inner";
    // Not the view itself: a listener holding its own view would keep both alive forever.
    HookedView* seen = view.get();
    view->addEventListener(DisplayObject::ADDED_TO_STAGE, [&heard, name, seen](Event&) {
      heard += name + "+" + std::to_string(seen->numChildren()) + " ";
    });
    view->addEventListener(DisplayObject::REMOVED_FROM_STAGE, [&heard, name, seen](Event&) {
      heard += name + "-" + std::to_string(seen->numChildren()) + " ";
    });
  }
  inner->addEventListener(DisplayObject::ADDED_TO_STAGE, [&](Event&) {
    heard += std::string("innerOnStage=") + (inner->stage() == stage.get() ? "1 " : "0 ");
  });

  stage->addChild(root);
  EXPECT_EQ(outer->log, "build(1)");
  EXPECT_EQ(inner->log, "build(1)");
  // The outer view had the inner one and its built child; the inner one only its built child.
  EXPECT_EQ(heard, "outer+2 inner+1 innerOnStage=1 ");
  EXPECT_EQ(inner->getChildByName("built")->stage(), stage.get());

  heard.clear();
  root->removeFromParent();
  EXPECT_EQ(outer->log, "build(1)drop(1)");
  EXPECT_EQ(inner->log, "build(1)drop(1)");
  // The outer view's drop takes the inner one out first, which drops and is heard leaving.
  EXPECT_EQ(heard, "inner-0 outer-0 ");

  stage->addChild(root);
  EXPECT_EQ(outer->log, "build(1)drop(1)build(1)");
}

// Several children put in at once land in their order and each joins the stage as addChildAt
// would have it; a page of a long list comes in this way.
TEST(SpriteTest, ChildrenAddedAtOnceKeepTheirOrderAndEachJoinsTheStage) {
  auto stage = Stage::create(nullptr);
  auto s = stage->addChild(std::make_shared<Sprite>());
  s->addChild(named("x"));
  s->addChild(named("y"));
  Sprite other;
  auto moved = other.addChild(named("b"));
  auto view = std::make_shared<View>();
  view->setName("v");
  s->addChildrenAt({named("a"), moved, view}, 1);
  EXPECT_EQ(order(*s), "xabvy");
  EXPECT_EQ(other.numChildren(), 0);  // it left its old parent
  EXPECT_EQ(moved->parent(), s.get());
  EXPECT_EQ(view->added, 1);  // built once, on the stage
  EXPECT_EQ(view->getChildByName("built")->stage(), stage.get());

  // One that is a child already, or none at all, sends the whole lot the one-by-one way.
  auto again = s->getChildAt(0);
  s->addChildrenAt({named("c"), nullptr, again}, 0);
  EXPECT_EQ(order(*s), "caxbvy");
  s->addChildrenAt({}, 0);
  EXPECT_EQ(order(*s), "caxbvy");
}

// A long list grows at its front (older pages) and its back (new entries) and loses children
// anywhere: after every change the order, the indexes and the parents are those of a plain list
// that made the same changes.
TEST(SpriteTest, ALongListKeepsItsOrderWhereverChildrenComeAndGo) {
  Sprite s;
  std::vector<std::string> expected;
  int made = 0;
  auto fresh = [&] { return named("c" + std::to_string(made++)); };
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(s.numChildren(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      auto child = s.getChildAt(static_cast<int>(i));
      ASSERT_EQ(child->name(), expected[i]) << "at " << i;
      ASSERT_EQ(s.getChildIndex(child.get()), static_cast<int>(i));
      ASSERT_EQ(child->parent(), &s);
    }
  };
  auto addAt = [&](int index) {
    auto child = s.addChildAt(fresh(), index);
    expected.insert(expected.begin() + index, child->name());
  };
  auto pageAt = [&](int index, int count) {
    std::vector<std::shared_ptr<DisplayObject>> page;
    for (int k = 0; k < count; ++k) page.push_back(fresh());
    s.addChildrenAt(page, index);
    for (int k = 0; k < count; ++k) expected.insert(expected.begin() + index + k, page[k]->name());
  };
  auto removeAt = [&](int index) {
    s.removeChildAt(index);
    expected.erase(expected.begin() + index);
  };

  for (int i = 0; i < 40; ++i) addAt(s.numChildren());
  check("forty at the back");
  for (int page = 0; page < 6; ++page) pageAt(0, 20);
  check("six pages at the front");
  pageAt(3, 5);
  addAt(1);
  check("a few just behind the front");
  for (int i = 0; i < 30; ++i) removeAt(0);
  check("the first thirty taken out");
  pageAt(0, 20);
  check("a page in the room they left");
  removeAt(s.numChildren() / 3);
  removeAt(s.numChildren() - 1);
  addAt(s.numChildren() / 4);
  check("in the middle and at the back");
  auto moved = s.getChildAt(2);
  s.setChildIndex(moved.get(), s.numChildren() - 1);
  expected.erase(expected.begin() + 2);
  expected.push_back(moved->name());
  s.swapChildrenAt(0, 1);
  std::swap(expected[0], expected[1]);
  check("moved and swapped");
  while (s.numChildren() > 0) removeAt(s.numChildren() % 2 ? 0 : s.numChildren() - 1);
  check("all gone");
  pageAt(0, 20);
  addAt(0);
  check("a fresh start");
}

TEST(SpriteTest, ADyingStageLeavesItsChildrenUsable) {
  auto child = std::make_shared<Sprite>();
  {
    auto stage = Stage::create(nullptr);
    stage->addChild(child);
  }
  EXPECT_EQ(child->stage(), nullptr);
  EXPECT_EQ(child->parent(), nullptr);
  child->setX(3);  // must not reach the dead stage
}

}  // namespace
}  // namespace fw
