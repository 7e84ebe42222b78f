// The panels over the chat and the story's overlays in the real app, as a player meets them:
// the menu with the promoted apps below it, the popups' questions and answers, the typewriter
// pages, the picture series, the last night's game over and the chat after a restart.
#include "tests/view/overlays/OverlaysFixture.h"

#include "model/PlayerOptionsModel.h"
#include "view/components/MainmenuShare.h"
#include "view/components/MainmenuShareButton.h"
#include "view/components/header/MainMenu.h"

namespace vedra::overlaystest {
namespace {

using OverlaysTest = OverlaysFixture;

// --- Main menu -------------------------------------------------------------------------------

// The panel grew with its rows; the banners below it must not slide under it at any text size.
TEST_F(OverlaysTest, TheMenusHeadingAndBannersStandWholeBelowItsPanel) {
  for (const char* language : {"en", "de"}) {
    start(language);
    ASSERT_TRUE(play([&] { return startScreen() != nullptr; }, 5000));
    for (int size : {100, 125, 150}) {
      SCOPED_TRACE(testing::Message() << language << " at " << size << " %");
      app->playerOptions()->set(PlayerOptionsModel::TEXT_SIZE, size);
      press(fw::Key::Escape);
      wait(800);
      MainMenu& menu = *app->mainMenu();
      ASSERT_TRUE(menu.isOpen());
      MainmenuShare& share = *menu.share();
      ASSERT_EQ(share.buttons().size(), 2u);
      const fw::Rect panel = menu.panel()->getBounds(nullptr);
      const fw::Rect heading = share.headline()->getBounds(nullptr);
      EXPECT_EQ(share.headline()->text(),
                std::string(language) == "de" ? "Unsere Apps (Ads)" : "Our Apps (Ads)");
      EXPECT_EQ(share.headline()->numLines(), 1);
      EXPECT_GE(heading.y, panel.bottom()) << "the heading is under the panel";
      EXPECT_GE(share.headline()->fontSize(), MainmenuShare::HEADLINE_SIZE * size / 100.0f - 0.5f);
      float above = heading.bottom();
      for (const auto& banner : share.buttons()) {
        const fw::Rect r = banner->getBounds(nullptr);
        EXPECT_GE(r.y, above) << "a banner overlaps what is above it";
        EXPECT_LE(r.bottom(), stage().stageHeight() + 0.5f);
        EXPECT_GE(r.x, -0.5f);
        EXPECT_LE(r.right(), stage().stageWidth() + 0.5f);
        EXPECT_NEAR(r.width / r.height, 640.0f / MainmenuShare::BANNER_HEIGHT, 0.05)
            << "a banner squeezed out of its shape";
        above = r.bottom();
      }
      shot(std::string("menu_") + language + "_" + std::to_string(size) + ".png");
      press(fw::Key::Escape);
      wait(800);
    }
    stop();
    fs::remove_all(data.file("storage"));  // the next language is a new game's
  }
}

}  // namespace
}  // namespace vedra::overlaystest
