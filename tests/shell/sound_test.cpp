/*
 * Plays, pauses and stops sounds through the shell's functions in a running app, then checks both
 * the audio engine's list of requests and the state of its channels. Time is simulated, so a wait
 * runs frames until a sound has ended or a fade is over. Start-up already plays the music on
 * channel 1, and the tests that count or index plays have to allow for it.
 */
#include <gtest/gtest.h>

#include "shell/sound.h"
#include "tests/shell/shell_fixture.h"

namespace tavimo {
namespace {

using testing::AppRun;

TEST(SoundService, StartUpLoadsTheTableAndLoopsTheMusicOnChannelOne) {
  AppRun run;
  EXPECT_EQ(sounds().size(), sound_table().size());
  EXPECT_EQ(sounds().size(), 26u);  // with the cheer of the eaten dish
  // The whole map is compared, so a sound given a volume of its own must be added here. The
  // music's 0.3 is not among them.
  EXPECT_EQ(volumes(), (std::map<std::string, double>{
                           {"wrong", 0.2}, {"boil", 0.7}, {"fire_burning", 0.5}, {"oil", 0.5}, {"popcorn_fall", 0.5}}));
  auto music = run.sound_events("play", 1);
  ASSERT_EQ(music.size(), 1u);
  EXPECT_EQ(music[0].key, "bg_music");
  EXPECT_EQ(music[0].loops, -1);
  EXPECT_DOUBLE_EQ(run.e().audio->volume(1), 0.3);
  EXPECT_EQ(soundChannels().at(1), 1);
  // With two channels reserved, the effects in the later tests must land above 2.
  EXPECT_EQ(run.e().audio->reserved(), 2);
  run.wait(60000);
  EXPECT_TRUE(run.e().audio->is_playing(1));
}

TEST(SoundService, ButtonAndButtonStartShareOneFileAndFilesFollowThePlatform) {
  for (const auto& [platform, ext] :
       std::vector<std::pair<std::string, std::string>>{{"play", ".mp3"}, {"windows", ".ogg"}}) {
    AppRun run({.settings = {{"targetPlatform", platform}}});
    playSound("button");
    playSound("button_start");
    auto plays = run.sound_events("play");
    // The first play is the start-up music, so the two buttons are at 1 and 2.
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[1].file, plays[2].file);
    EXPECT_EQ(plays[1].file, std::string(TAVIMO_RESOURCE_DIR) + "/sfx/button" + ext);
  }
}

TEST(SoundService, AShortSoundPlaysOnceAtFullVolumeOffTheReservedChannels) {
  AppRun run;
  const int ch = playSound("button");
  EXPECT_GT(ch, 2);
  auto plays = run.sound_events("play", ch);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].loops, 0);
  EXPECT_DOUBLE_EQ(plays[0].volume, 1);
  EXPECT_EQ(soundChannels().at(ch), ch);
  // A second sound while the first plays takes another channel.
  EXPECT_NE(playSound("button"), ch);
  run.wait(3000);
  EXPECT_FALSE(run.e().audio->is_playing(ch));
}

TEST(SoundService, ALoopPlaysAtItsVolumeUntilStoppedAndAFadeStopsItAfterTheFade) {
  AppRun run;
  const int boil = playSound("boil", -1);
  ASSERT_GT(boil, 2);
  EXPECT_DOUBLE_EQ(run.sound_events("play", boil).at(0).volume, 0.7);
  run.wait(30000);
  EXPECT_TRUE(run.e().audio->is_playing(boil));
  // The fade lasts 200 ms: at 100 the channel still plays, at 250 it has stopped.
  stopSound(boil, 200);
  ASSERT_EQ(run.sound_events("fade", boil).size(), 1u);
  EXPECT_EQ(run.sound_events("fade", boil)[0].fade_ms, 200);
  run.wait(100);
  EXPECT_TRUE(run.e().audio->is_playing(boil)) << "still fading";
  run.wait(150);
  EXPECT_FALSE(run.e().audio->is_playing(boil));

  const int flame = playSound("fire_burning", -1);
  stopSound(flame);
  EXPECT_FALSE(run.e().audio->is_playing(flame));
  EXPECT_EQ(run.sound_events("stop", flame).size(), 1u);
}

TEST(SoundService, PauseAndResumeActOnOneChannel) {
  AppRun run;
  const int fx = playSound("boil", -1);
  pauseSound(1);
  EXPECT_TRUE(run.e().audio->is_paused(1));
  EXPECT_FALSE(run.e().audio->is_paused(fx));
  resumeSound(1);
  EXPECT_FALSE(run.e().audio->is_paused(1));
}

TEST(SoundService, AnOwnersRemovalStopsItsSound) {
  AppRun run;
  auto toy = eng::Group::create();
  run.e().stage->insert(toy);
  // Looped without end, so only the owner's removal can silence it.
  const int ch = playSound("duck_toy", -1, 0, toy->id());
  toy->remove_self();
  EXPECT_FALSE(run.e().audio->is_playing(ch));
}

TEST(SoundService, UnknownKeysAndNoAppPlayNothing) {
  {
    // The inner scope destroys the run, so the checks after it have no app: playSound still
    // answers -1, while sounds() throws.
    AppRun run;
    EXPECT_EQ(playSound("no_such_sound"), -1);
  }
  EXPECT_EQ(playSound("button"), -1);
  EXPECT_THROW(sounds(), std::logic_error);
}

}  // namespace
}  // namespace tavimo
