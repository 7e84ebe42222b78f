// BgMusic and ChatSounds with real sounds in a real mixer: what plays, at which volume, when.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/audio/Audio.h"
#include "framework/audio/Sound.h"
#include "framework/audio/SoundChannel.h"
#include "framework/core/Clock.h"
#include "framework/core/EventLoop.h"
#include "model/Node.h"
#include "services/ChatSound.h"
#include "services/ChatSounds.h"
#include "utils/AssetManager.h"
#include "utils/BgMusic.h"
#include "utils/SoundHost.h"

namespace vedra {
namespace {

// Stands in for the app's settings. The tests flip the public flags in mid-run; flipping one
// signals nobody, so a test follows it with a call such as startMusic or pauseMusic. foreground
// gates sound and music alike.
class TestSoundHost : public SoundHost {
 public:
  TestSoundHost(fw::EventLoop& loop, AssetManager& assets) : loop_(loop), assets_(assets) {}
  bool isSoundActive() const override { return foreground && sound; }
  bool isMusicActive() const override { return foreground && music; }
  bool appActive() const override { return foreground; }
  AssetManager& assets() override { return assets_; }
  fw::EventLoop& loop() override { return loop_; }
  std::string musicTrack() override { return track; }

  bool foreground = true;
  bool sound = true;
  bool music = true;
  std::string track;

 private:
  // Held by reference, so the loop and the assets must outlive the host.
  fw::EventLoop& loop_;
  AssetManager& assets_;
};

// The file goes in without folder or extension, loop as 1 or 0, and fadein in seconds.
NodePtr soundNode(int64_t id, const std::string& file, bool loop, double fadein) {
  auto node = std::make_shared<Node>();
  node->id = id;
  node->type = Node::SOUND;
  node->nodePayload = {{"filename", file}, {"loop", loop ? 1 : 0}, {"fadein", fadein}};
  return node;
}

// fadesound is the id of the sound node to fade: 0 means every sound, and an id that is not
// playing fades none. fadeout is in seconds.
NodePtr soundOffNode(int64_t fadesound, double fadeout) {
  auto node = std::make_shared<Node>();
  node->id = 900;
  node->type = Node::SOUNDOFF;
  node->nodePayload = {{"fadesound", fadesound}, {"fadeout", fadeout}};
  return node;
}

class SoundsTest : public ::testing::Test {
 protected:
  SoundsTest() {
    assets.setInstallDir(std::string(VEDRA_TEST_ASSETS_DIR) + "/..");
    for (const char* name : {"amb_rain", "amb_wind", "sfx_knock", "loop", "music_hollow"}) {
      assets.enqueue(std::string("assets/sounds/") + name + ".ogg");
    }
    bool loaded = false;
    assets.loadQueue([&](double v) { loaded = v == 1; });
    // Loading finishes on the event loop, so it has to be pumped: at most 2000 rounds of up to 5
    // ms each, about 10 s, ending as soon as progress reaches 1.
    for (int i = 0; i < 2000 && !loaded; ++i) {
      loop.runUntil([&] { return loaded; }, 5);
      loop.advance(1);
    }
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(audio->hasMixer());
  }
  // Runs before the members are destroyed, so playback stops while the loop and the assets still
  // exist.
  ~SoundsTest() override { audio->stopAll(); }

  // Moves the clock in steps, so fades and the decoder's results interleave as they do live.
  void play(int64_t ms) {
    // Time moves in whole steps of 20 ms, so a length that is no multiple is rounded up: play(50)
    // would move the clock 60 ms.
    for (int64_t done = 0; done < ms; done += 20) {
      loop.advance(20);
      // The condition never holds and the wait is 0, so this handles what is ready and returns.
      loop.runUntil([] { return false; }, 0);
    }
  }

  // The order of these members matters: each is built from those above it and destroyed before
  // them.
  std::shared_ptr<fw::ManualClock> clock = std::make_shared<fw::ManualClock>();
  fw::EventLoop loop{clock};
  std::shared_ptr<fw::Audio> audio = fw::Audio::create(loop);
  AssetManager assets{loop, audio.get(), nullptr};
  TestSoundHost host{loop, assets};
};

// --- the story's sounds

TEST_F(SoundsTest, ASoundOffNodeFadesOnlyTheSoundItNames) {
  struct Case {
    int64_t fadesound;
    std::set<int64_t> staying;
  };
  // Naming 11 leaves 12 and the reverse, 0 leaves nothing, and 99 matches no sound, so both stay.
  for (const Case& c : std::vector<Case>{{11, {12}}, {12, {11}}, {0, {}}, {99, {11, 12}}}) {
    SCOPED_TRACE("fadesound " + std::to_string(c.fadesound));
    ChatSounds sounds(host, nullptr);
    int played = 0;
    sounds.playChatSound(soundNode(11, "amb_rain", true, 0), [&] { ++played; });
    sounds.playChatSound(soundNode(12, "amb_wind", true, 0), [&] { ++played; });
    EXPECT_EQ(played, 2);  // the story never waits for a sound
    // A fading sound leaves chatSounds() at once, so these pointers are needed to watch it
    // afterwards.
    std::vector<std::shared_ptr<ChatSound>> all;
    for (const auto& [id, sound] : sounds.chatSounds()) all.push_back(sound);
    play(100);

    bool done = false;
    sounds.fadeoutChatSounds(soundOffNode(c.fadesound, 2), [&] { done = true; });
    EXPECT_TRUE(done);  // at once, not after the fade
    std::set<int64_t> kept;
    for (const auto& [id, sound] : sounds.chatSounds()) kept.insert(id);
    EXPECT_EQ(kept, c.staying);

    // 1000 ms into a fade of 2 s: a fading sound is at half volume and still playing.
    play(1000);
    for (const auto& sound : all) {
      bool stays = c.staying.count(sound->node->id) != 0;
      EXPECT_TRUE(sound->isPlaying()) << sound->node->id;
      EXPECT_NEAR(sound->currentVolume(), stays ? 1.0 : 0.5, 0.05) << sound->node->id;
    }
    // 2100 ms in all, just past the 2 s, so the faded sounds must have stopped by now.
    play(1100);
    for (const auto& sound : all) {
      EXPECT_EQ(sound->isPlaying(), c.staying.count(sound->node->id) != 0) << sound->node->id;
    }
  }
}

TEST_F(SoundsTest, ASoundStartedWithSoundOffRunsSilentlyUntilSoundComesOnAgain) {
  host.sound = false;
  ChatSounds sounds(host, nullptr);
  sounds.playChatSound(soundNode(11, "amb_rain", true, 2), nullptr);
  auto rain = sounds.chatSounds().at(11);
  // Longer than the 2 s fade-in, so the zero volume below comes from the sound setting and not
  // from an unfinished fade.
  play(3000);
  EXPECT_TRUE(rain->isPlaying());
  EXPECT_EQ(rain->channel()->volume(), 0);

  host.sound = true;
  sounds.startChatSounds();
  EXPECT_EQ(rain->channel()->volume(), 1);  // at once, no fade

  sounds.pauseChatSounds();
  EXPECT_EQ(rain->channel()->volume(), 0);
  play(1000);
  EXPECT_TRUE(rain->isPlaying()) << "a paused loop runs on silently";
}

TEST_F(SoundsTest, ASoundFadesInOverItsNodesFadeInAndAOneShotLeavesWhenItEnds) {
  ChatSounds sounds(host, nullptr);
  sounds.playChatSound(soundNode(11, "amb_rain", true, 4), nullptr);
  sounds.playChatSound(soundNode(12, "sfx_knock", false, 0), nullptr);
  // Keeps the sound reachable after removeAllSounds has emptied the map, to check that it was
  // really stopped.
  auto rain = sounds.chatSounds().at(11);
  EXPECT_EQ(rain->currentVolume(), 0);
  // 2000 of the fade's 4000 ms gives 0.5; the next step brings the total to 4100 ms, past its end.
  play(2000);
  EXPECT_NEAR(rain->currentVolume(), 0.5, 0.05);
  play(2100);
  EXPECT_EQ(rain->currentVolume(), 1);
  // The knock (2.4 s) has played out and gone; the rain loops on.
  EXPECT_EQ(sounds.chatSounds().count(12), 0u);
  EXPECT_EQ(sounds.chatSounds().count(11), 1u);

  sounds.removeAllSounds();
  EXPECT_TRUE(sounds.chatSounds().empty());
  EXPECT_FALSE(rain->isPlaying());
}

// --- the music

TEST_F(SoundsTest, TheMusicFadesInOverThirtySecondsFromItsBeginning) {
  BgMusic music(host);
  music.startMusic();
  ASSERT_TRUE(music.isPlaying());
  EXPECT_EQ(music.getCurrentFile(), "loop");  // a new game's track
  EXPECT_EQ(music.track()->volume(), 0);
  // 15000 of 30000 ms gives 0.5. The tolerance of 0.01 allows for 300 ms of the fade.
  play(15000);
  EXPECT_NEAR(music.track()->volume(), 0.5, 0.01);
  play(15100);
  EXPECT_EQ(music.track()->volume(), 1);

  // The same channel pointer afterwards shows that the second call did not start a new playback.
  const fw::SoundChannel* playing = music.track();
  music.startMusic();  // at full volume: nothing changes
  EXPECT_EQ(music.track(), playing);
  EXPECT_EQ(music.track()->volume(), 1);
}

TEST_F(SoundsTest, MusicPausedInTheBackgroundComesBackWhereItIsNotFromItsBeginning) {
  BgMusic music(host);
  music.startMusic();
  // Past the 30 s fade-in, so the music is at full volume before it is paused.
  play(31000);
  const fw::SoundChannel* playing = music.track();

  host.foreground = false;
  // Pausing only silences the track: it stays the current one and goes on playing at volume 0.
  music.pauseMusic();
  EXPECT_EQ(music.track()->volume(), 0);
  music.startMusic();  // music may not play in the background: nothing happens
  play(5000);
  EXPECT_TRUE(music.isPlaying());
  EXPECT_EQ(music.track()->volume(), 0);

  host.foreground = true;
  music.startMusic();
  EXPECT_EQ(music.track(), playing) << "the same playback goes on, it is not started again";
  // Coming back fades in from silence over the full 30 s again, so 15 s gives half volume.
  play(15000);
  EXPECT_NEAR(music.track()->volume(), 0.5, 0.01);
}

TEST_F(SoundsTest, ATrackChangeFadesTheOldTrackOutAndThenTheNewOneIn) {
  BgMusic music(host);
  music.startMusic();
  play(31000);
  auto old = music.track();
  host.track = "music_hollow";
  music.switchSound(/*fadeIn=*/5, /*fadeOut=*/2);
  // Half of the 2 s fade-out: the old track is at 0.5 and is still the current file.
  play(1000);
  EXPECT_NEAR(old->volume(), 0.5, 0.05);
  EXPECT_EQ(music.getCurrentFile(), "loop");
  // 2100 ms in all: the switch came at about 2000, so the new track is some 100 ms into its 5 s
  // fade-in, near 0.02.
  play(1100);
  EXPECT_EQ(music.getCurrentFile(), "music_hollow");
  EXPECT_EQ(music.track()->sound().name(), "music_hollow");
  EXPECT_NEAR(music.track()->volume(), 0, 0.05);
  // Takes the new track past the end of its 5 s fade-in.
  play(5000);
  EXPECT_EQ(music.track()->volume(), 1);
}

TEST_F(SoundsTest, WithMusicOffNothingPlaysUntilItIsSwitchedOn) {
  host.music = false;
  BgMusic music(host);
  music.startMusic();
  music.switchSound(1, 1);
  // Longer than both 1 s fades together, so a start that was merely delayed by the switch would
  // show here.
  play(3000);
  EXPECT_FALSE(music.isPlaying());

  host.music = true;
  host.track = "music_hollow";
  // The track is asked of the host when the music starts, so the name set just before is the one
  // that plays.
  music.startMusic();
  EXPECT_TRUE(music.isPlaying());
  EXPECT_EQ(music.getCurrentFile(), "music_hollow");
}

}  // namespace
}  // namespace vedra
