#include "engine/audio/audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "engine/audio/mixer_handles.h"

namespace {

namespace fs = std::filesystem;
using eng::Audio;

// Writes the low byte first, as WAV requires, whatever the byte order of the machine: 0x1234 goes
// out as 34 12.
void put16(std::ofstream& out, uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
  out.write(b, 2);
}
// The low half goes first, so the four bytes end up in little-endian order as well.
void put32(std::ofstream& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xffff));
  put16(out, static_cast<uint16_t>(v >> 16));
}

// 16-bit mono PCM, by default at the mixer's own rate, so no resampling blurs the length.
void write_wav(const fs::path& path, int ms, uint32_t rate = 44100) {
  // Multiplying before dividing keeps the precision: 44100 * 100 / 1000 = 4410 frames. A remainder
  // is dropped, so 250 ms at 22050 Hz gives 5512 frames rather than 5512.5.
  const uint32_t frames = rate * static_cast<uint32_t>(ms) / 1000;
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk and 8
  // of the data header make 36, plus two bytes for each frame.
  put32(out, 36 + frames * 2);
  out.write("WAVEfmt ", 8);
  // Size of the format chunk's body, which is the six fields written next.
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, rate);
  // Bytes per second: one channel of two bytes per frame.
  put32(out, rate * 2);
  // Bytes per frame, followed by bits per sample.
  put16(out, 2);
  put16(out, 16);
  out.write("data", 4);
  put32(out, frames * 2);
  // A sawtooth that repeats every 100 frames. Its peak is 99 * 300 = 29700, which fits a signed
  // 16-bit sample.
  for (uint32_t i = 0; i < frames; ++i) put16(out, static_cast<uint16_t>((i % 100) * 300));
}

// Gives each test its own folder with a 100 ms and a 250 ms sound, and a clock that stands still
// until the test moves it. Each Audio is a local of its test and holds on to clock_, which as a
// fixture member outlives it.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The final 0 keeps a driver already chosen in the environment; the dummy driver is just the
    // default.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The process id and the test's name keep tests that run at the same time out of each other's
    // files.
    dir_ = fs::temp_directory_path() / ("tavimo_audio_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    write_wav(dir_ / "beep.wav", 100);
    write_wav(dir_ / "long.wav", 250);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file(const char* name) const { return (dir_ / name).string(); }
  // Moves the clock to an absolute time, not by an amount: at(40) followed by at(100) leaves it at
  // 100 ms. The clock counts in microseconds.
  void at(double ms) { clock_.advance_to(static_cast<int64_t>(ms * 1000)); }

  eng::Clock clock_;
  fs::path dir_;
};

TEST_F(AudioTest, DecodesLengthOfAWav) {
  Audio audio(Audio::Backend::Simulated, clock_);
  EXPECT_NEAR(audio.length_ms(audio.load("beep", file("beep.wav"))), 100.0, 0.05);
  EXPECT_NEAR(audio.length_ms(audio.load("long", file("long.wav"))), 250.0, 0.05);
  EXPECT_EQ(audio.length_ms(eng::SoundId{}), 0.0);
}

TEST_F(AudioTest, FreeChannelSkipsReservedAndBusyChannels) {
  Audio audio(Audio::Backend::Simulated, clock_, 4);
  const auto beep = audio.load("beep", file("beep.wav"));
  // With 4 channels and the first 2 reserved, 3 and 4 are left for requests that name no channel.
  audio.reserve(2);
  EXPECT_EQ(audio.play(beep, -1), 3);
  EXPECT_EQ(audio.play(beep, -1), 4);
  EXPECT_EQ(audio.play(beep), -1);  // only reserved ones left
  EXPECT_FALSE(audio.is_playing(1));
  EXPECT_FALSE(audio.is_playing(2));
  // Reserved channels still take explicit requests, and a freed channel is handed out again.
  EXPECT_EQ(audio.play(beep, 0, 1), 1);
  audio.stop(3);
  EXPECT_EQ(audio.play(beep), 3);
  EXPECT_EQ(audio.play(beep, 0, 5), -1);  // out of range
}

TEST_F(AudioTest, LoopForeverKeepsChannelBusyUntilStopped) {
  Audio audio(Audio::Backend::Simulated, clock_);
  const int ch = audio.play(audio.load("boil", file("beep.wav")), -1);
  at(60000);
  audio.update();
  EXPECT_TRUE(audio.is_playing(ch));
  audio.stop(ch);
  EXPECT_FALSE(audio.is_playing(ch));
  // Just the play and the stop: the update in between logs nothing.
  ASSERT_EQ(audio.events().size(), 2u);
  EXPECT_EQ(audio.events()[1].op, "stop");
  EXPECT_EQ(audio.events()[1].key, "boil");
  EXPECT_EQ(audio.events()[1].t_ms, 60000.0);
}

TEST_F(AudioTest, PlayFreesChannelAfterLengthTimesRepetitions) {
  // loops counts the repeats after the first pass, so the busy time is length * (loops + 1): 100
  // ms for 0 and 100 * 3 = 300 ms for 2.
  struct Case {
    int loops;
    double busy_ms;
  };
  for (const Case& k : {Case{0, 100}, Case{2, 300}}) {
    SCOPED_TRACE(k.loops);
    eng::Clock clock;
    // Starting at one second shows that the end is counted from the moment of play and not from
    // the clock's zero.
    clock.advance_to(1000000);
    Audio audio(Audio::Backend::Simulated, clock);
    const auto beep = audio.load("beep", file("beep.wav"));
    const int ch = audio.play(beep, k.loops);
    // One millisecond before the end; with two repeats that is 1000 + 300 - 1 = 1299 ms.
    clock.advance_to(static_cast<int64_t>((1000 + k.busy_ms - 1) * 1000));
    audio.update();
    EXPECT_TRUE(audio.is_playing(ch));
    clock.advance_to(static_cast<int64_t>((1000 + k.busy_ms) * 1000));
    // No update has run since the clock moved: the answer follows the clock, not the last frame.
    EXPECT_FALSE(audio.is_playing(ch));
    audio.update();
    EXPECT_EQ(audio.play(beep), ch);  // free again, so the first free one
  }
}

TEST_F(AudioTest, FadeEndsChannelAfterFadeTime) {
  Audio audio(Audio::Backend::Simulated, clock_);
  const auto boil = audio.load("boil", file("beep.wav"));
  // The volume is set on the channel before anything plays there, and the fade event below must
  // carry it.
  audio.set_volume(3, 0.7);
  const int ch = audio.play(boil, -1, 3);
  at(1000);
  audio.fade_out(ch, 200);
  // The fade began at 1000 and lasts 200 ms, so 1199 is its last busy millisecond and 1200 its
  // end.
  at(1199);
  EXPECT_TRUE(audio.is_playing(ch));
  at(1200);
  EXPECT_FALSE(audio.is_playing(ch));

  const eng::SoundEvent& fade = audio.events().back();
  EXPECT_EQ(fade.op, "fade");
  EXPECT_EQ(fade.fade_ms, 200);
  EXPECT_EQ(fade.channel, 3);
  EXPECT_EQ(fade.loops, -1);
  EXPECT_DOUBLE_EQ(fade.volume, 0.7);
  EXPECT_DOUBLE_EQ(fade.t_ms, 1000.0);
}

TEST_F(AudioTest, FadeLongerThanWhatIsLeftEndsWithTheSound) {
  Audio audio(Audio::Backend::Simulated, clock_);
  const int ch = audio.play(audio.load("beep", file("beep.wav")));
  at(50);
  // The fade alone would run until 550 ms, but the sound has just 50 ms left and ends at 100.
  audio.fade_out(ch, 500);
  at(100);
  EXPECT_FALSE(audio.is_playing(ch));
}

TEST_F(AudioTest, PauseFreezesRemainingTimeAndResumeContinues) {
  Audio audio(Audio::Backend::Simulated, clock_);
  const int ch = audio.play(audio.load("beep", file("beep.wav")));
  at(40);
  // 40 of the 100 ms have played, so 60 are left. Resumed at 5000, the sound ends at 5060.
  audio.pause(ch);
  at(5000);
  audio.update();
  // A paused channel still counts as playing, so it stays taken and an update does not free it.
  EXPECT_TRUE(audio.is_playing(ch));
  EXPECT_TRUE(audio.is_paused(ch));
  audio.resume(ch);
  EXPECT_FALSE(audio.is_paused(ch));
  at(5059);
  EXPECT_TRUE(audio.is_playing(ch));
  at(5060);
  EXPECT_FALSE(audio.is_playing(ch));

  std::vector<std::string> ops;
  for (const auto& e : audio.events()) ops.push_back(e.op);
  EXPECT_EQ(ops, (std::vector<std::string>{"play", "pause", "resume"}));
}

TEST_F(AudioTest, SuspendKeepsTheGamesOwnPause) {
  Audio audio(Audio::Backend::Simulated, clock_);
  const auto beep = audio.load("beep", file("beep.wav"));
  const int music = audio.play(beep, -1, 1);
  const int once = audio.play(beep, 0, 2);
  // This pause is the game's own, and resume_all must not undo it.
  audio.pause(music);
  at(50);
  audio.pause_all();
  at(10000);
  audio.resume_all();
  EXPECT_TRUE(audio.is_paused(music));
  EXPECT_TRUE(audio.is_playing(once));
  // The other sound had played 50 of its 100 ms when everything was suspended, so it ends 50 ms
  // after the resume at 10000.
  at(10049);
  EXPECT_TRUE(audio.is_playing(once));
  at(10050);
  EXPECT_FALSE(audio.is_playing(once));
  // The three are two plays and one pause.
  EXPECT_EQ(audio.events().size(), 3u);  // suspend and resume are not game requests
}

TEST_F(AudioTest, ReleasingTheOwnerStopsOnlyItsChannels) {
  Audio audio(Audio::Backend::Simulated, clock_);
  const auto beep = audio.load("beep", file("beep.wav"));
  eng::Owner step;
  eng::Owner other;
  // Channel 0 means no particular channel, and the last argument names the owner.
  const int mine = audio.play(beep, -1, 0, step.id());
  const int theirs = audio.play(beep, -1, 0, other.id());
  const int short_one = audio.play(beep, 0, 0, step.id());
  // The short one ends and its channel goes to someone else before the release.
  at(100);
  audio.update();
  // This play has no owner. It takes over the channel that the step's short sound used, which must
  // not make it the step's to stop.
  EXPECT_EQ(audio.play(beep, -1), short_one);

  step.cancel_all();
  EXPECT_FALSE(audio.is_playing(mine));
  EXPECT_TRUE(audio.is_playing(theirs));
  EXPECT_TRUE(audio.is_playing(short_one));
  const auto stops = std::count_if(audio.events().begin(), audio.events().end(),
                                   [](const eng::SoundEvent& e) { return e.op == "stop"; });
  // One stop for the step's looping sound, and none for the short one that was already over.
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(audio.events().back().op, "stop");
  EXPECT_EQ(audio.events().back().channel, mine);
}

TEST_F(AudioTest, OwnerReleaseAfterTheSoundEndedRecordsNothing) {
  Audio audio(Audio::Backend::Simulated, clock_);
  eng::Owner owner;
  audio.play(audio.load("beep", file("beep.wav")), 0, 0, owner.id());
  // The channel has not been tidied up by an update, so the release has to see from the clock that
  // the sound is over, or it would log a stop for nothing.
  at(200);  // over, though no frame has noticed yet
  owner.cancel_all();
  EXPECT_EQ(audio.events().size(), 1u);
}

TEST_F(AudioTest, ReleasedOwnerAfterAudioIsGoneIsHarmless) {
  eng::Owner owner;
  {
    Audio audio(Audio::Backend::Simulated, clock_);
    // A looping sound is still tied to the owner when the service is destroyed, which is the case
    // where a leftover subscription would be called.
    audio.play(audio.load("beep", file("beep.wav")), -1, 0, owner.id());
  }
  owner.cancel_all();  // the service has unsubscribed
  SUCCEED();
}

TEST_F(AudioTest, MissingFilePlaysSilenceAndLogsOneLine) {
  Audio audio(Audio::Backend::Simulated, clock_);
  const std::string missing = file("no_such_sound.mp3");
  testing::internal::CaptureStderr();
  const auto sound = audio.load("camera", missing);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(sound.valid());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_NE(err.find(missing), std::string::npos);
  EXPECT_EQ(audio.length_ms(sound), 0.0);

  const int ch = audio.play(sound);
  EXPECT_EQ(ch, 1);
  EXPECT_FALSE(audio.is_playing(ch));  // nothing to hear, nothing to wait for
  ASSERT_EQ(audio.events().size(), 1u);
  EXPECT_EQ(audio.events()[0].file, missing);
}

TEST_F(AudioTest, UndecodableFilePlaysSilence) {
  const fs::path junk = dir_ / "junk.ogg";
  // The temporary stream closes with this statement, so the text is on disk before the load.
  std::ofstream(junk) << "not a sound";
  Audio audio(Audio::Backend::Simulated, clock_);
  testing::internal::CaptureStderr();
  const auto sound = audio.load("junk", junk.string());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_EQ(audio.length_ms(sound), 0.0);
  // Even an endless loop of a sound without length is accepted and given a channel.
  EXPECT_GT(audio.play(sound, -1), 0);
}

TEST_F(AudioTest, ReleaseStopsChannelsPlayingTheSound) {
  Audio audio(Audio::Backend::Simulated, clock_);
  const auto beep = audio.load("beep", file("beep.wav"));
  const auto other = audio.load("long", file("long.wav"));
  const int a = audio.play(beep, -1);
  const int b = audio.play(other, -1);
  audio.release(beep);
  EXPECT_FALSE(audio.is_playing(a));
  EXPECT_TRUE(audio.is_playing(b));
  // The id is dead after the release. This differs from a missing file, whose id stays valid and
  // plays silence.
  EXPECT_EQ(audio.play(beep), -1);  // gone
}

TEST_F(AudioTest, VolumeIsClampedAndKeptAcrossPlays) {
  Audio audio(Audio::Backend::Simulated, clock_);
  const auto beep = audio.load("beep", file("beep.wav"));
  // A channel whose volume was not set plays at full volume.
  EXPECT_DOUBLE_EQ(audio.volume(4), 1.0);
  audio.set_volume(4, 1.5);
  EXPECT_DOUBLE_EQ(audio.volume(4), 1.0);
  audio.set_volume(4, 0.3);
  // The volume belongs to the channel and not to the sound, so neither the stop nor the second
  // play resets it.
  audio.play(beep, 0, 4);
  audio.stop(4);
  audio.play(beep, 0, 4);
  EXPECT_DOUBLE_EQ(audio.events().back().volume, 0.3);
}

TEST_F(AudioTest, TurningTheLogOffEmptiesItAndRecordsNothingUntilTurnedOn) {
  Audio audio(Audio::Backend::Simulated, clock_, 4);
  const auto beep = audio.load("beep", file("beep.wav"));
  EXPECT_TRUE(audio.keeps_log());
  audio.play(beep, -1, 1);
  audio.pause(1);
  ASSERT_EQ(audio.events().size(), 2u);
  // Turning the log off also drops the two events already in it.
  audio.keep_log(false);
  EXPECT_TRUE(audio.events().empty());
  audio.resume(1);
  audio.fade_out(1, 50);
  audio.play(beep, 0, 2);
  audio.stop(2);
  EXPECT_TRUE(audio.events().empty());
  // The 50 ms fade has begun, but the clock has not moved, so the channel is still busy.
  EXPECT_TRUE(audio.is_playing(1)) << "only the log is off; the channels work as before";
  audio.keep_log(true);
  audio.play(beep, 0, 3);
  ASSERT_EQ(audio.events().size(), 1u);
  EXPECT_EQ(audio.events()[0].op, "play");
  EXPECT_EQ(audio.events()[0].channel, 3);
}

// A replay dumps what it played; a live session (the shipped game) would only pile it up.
TEST_F(AudioTest, OnlyASimulatedEngineKeepsASoundLog) {
  for (const bool simulated : {true, false}) {
    SCOPED_TRACE(simulated ? "simulated" : "live");
    eng::EngineOptions o;
    o.simulated = simulated;
    eng::Engine engine(o);
    const auto beep = engine.audio->load("beep", file("beep.wav"));
    for (int i = 0; i < 500; ++i) {
      const int ch = engine.audio->play(beep);
      engine.audio->stop(ch);
    }
    // Each of the 500 rounds logs a play and a stop, which makes 1000.
    EXPECT_EQ(engine.audio->events().size(), simulated ? 1000u : 0u);
  }
}

// Mix_QuerySpec returns how many times the device has been opened, so 0 means the mixer is closed.
bool mixer_is_open() {
  int freq = 0, channels = 0;
  Uint16 format = 0;
  return Mix_QuerySpec(&freq, &format, &channels) != 0;
}

// A replay hears nothing, so it opens no audio device (and leaves no audio thread to wait for
// at exit), yet knows every sound's length.
TEST_F(AudioTest, SimulatedMixerOpensNoAudioDevice) {
  // The check at the end means something only if no audio was open beforehand.
  ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  Audio audio(Audio::Backend::Simulated, clock_);
  const auto beep = audio.load("beep", file("beep.wav"));
  const auto pop = audio.load("pop", std::string(TAVIMO_RESOURCE_DIR) + "/sfx/popcorn_pop1.mp3");
  EXPECT_NEAR(audio.length_ms(beep), 100.0, 0.05);
  EXPECT_GT(audio.length_ms(pop), 0.0);
  const int ch = audio.play(pop);
  EXPECT_TRUE(audio.is_playing(ch));
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_FALSE(mixer_is_open());
}

// What the simulated mixer reads from the files is what the mixer decodes: every shipped sound
// (MP3 without a device, OGG on the dummy driver) and WAVs the mixer resamples.
TEST_F(AudioTest, SimulatedLengthsAreTheMixersDecodedLengths) {
  write_wav(dir_ / "slow.wav", 250, 22050);
  write_wav(dir_ / "fast.wav", 130, 48000);
  std::vector<std::string> files = {file("beep.wav"), file("slow.wav"), file("fast.wav")};
  for (const auto& entry : fs::directory_iterator(fs::path(TAVIMO_RESOURCE_DIR) / "sfx"))
    files.push_back(entry.path().string());
  // Three files are written above, so this fails if the sfx folder is nearly empty and the
  // comparison would cover next to nothing.
  ASSERT_GT(files.size(), 40u);
  std::map<std::string, double> simulated;
  {
    Audio audio(Audio::Backend::Simulated, clock_);
    for (const auto& f : files) simulated[f] = audio.length_ms(audio.load(f, f));
  }
  Audio device(Audio::Backend::Mixer, clock_, 8);
  // When the device cannot be opened the service falls back to the simulated backend, and
  // comparing that with itself would prove nothing.
  if (device.backend() != Audio::Backend::Mixer) GTEST_SKIP() << "no audio device";
  int freq = 0, channels = 0;
  Uint16 format = 0;
  // The format the device was really opened with decides how many bytes a frame takes below.
  ASSERT_NE(Mix_QuerySpec(&freq, &format, &channels), 0);
  for (const auto& f : files) {
    const eng::ChunkPtr chunk(Mix_LoadWAV(f.c_str()));
    ASSERT_NE(chunk, nullptr) << f;
    // The chunk's size in bytes divided by the bytes of one frame. In 16-bit stereo a frame is 16
    // / 8 * 2 = 4 bytes, so 17640 bytes are 4410 frames.
    const int64_t frames = chunk->alen / (SDL_AUDIO_BITSIZE(format) / 8 * channels);
    // The length is cut to whole microseconds before it becomes milliseconds, and the service must
    // do the same for an exact match: 5512 frames at 44100 Hz are 124988 microseconds, or 124.988
    // ms.
    EXPECT_EQ(simulated[f], static_cast<double>(frames * 1000000 / freq) / 1000.0) << f;
  }
}

// A long sound (the music) streams through the mixer's music on the channel that plays it, on
// that channel's terms: volume, pause, resume, suspend, stop. Another long sound meanwhile
// plays decoded on a channel of its own.
TEST_F(AudioTest, MixerStreamsALongSoundOnItsChannel) {
  write_wav(dir_ / "music.wav", 3000);  // 264 KB
  write_wav(dir_ / "other.wav", 3000);
  Audio audio(Audio::Backend::Mixer, clock_, 8);
  if (audio.backend() != Audio::Backend::Mixer) GTEST_SKIP() << "no audio device";
  const auto music = audio.load("music", file("music.wav"));
  EXPECT_NEAR(audio.length_ms(music), 3000.0, 0.05);
  audio.reserve(2);
  audio.set_volume(1, 0.3);
  ASSERT_EQ(audio.play(music, -1, 1), 1);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  // Passing -1 reads the volume without changing it. 0.3 * 128 = 38.4 is cut to 38.
  EXPECT_EQ(Mix_VolumeMusic(-1), 38);  // 0.3 of 128
  audio.set_volume(1, 0.5);
  EXPECT_EQ(Mix_VolumeMusic(-1), 64);
  audio.pause(1);
  EXPECT_TRUE(audio.is_paused(1));
  EXPECT_EQ(Mix_PausedMusic(), 1);
  audio.resume(1);
  EXPECT_EQ(Mix_PausedMusic(), 0);
  // Suspending the service must reach the streamed music as well as the decoded channels.
  audio.pause_all();
  EXPECT_EQ(Mix_PausedMusic(), 1);
  audio.resume_all();
  EXPECT_EQ(Mix_PausedMusic(), 0);
  EXPECT_TRUE(audio.is_playing(1));

  const int ch = audio.play(audio.load("other", file("other.wav")));
  ASSERT_GT(ch, 2);
  // The service numbers its channels from 1 and SDL_mixer from 0, hence the - 1 when asking the
  // mixer.
  EXPECT_EQ(Mix_Playing(ch - 1), 1);
  EXPECT_EQ(Mix_PlayingMusic(), 1) << "the music plays on";

  audio.stop(1);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_FALSE(audio.is_playing(1));
  EXPECT_TRUE(audio.is_playing(ch));
}

// Effects decode off the frame's thread, in load order; the one asked for first is decoded
// there and then and plays at once.
TEST_F(AudioTest, MixerPlaysAnEffectAtOnceBeforeTheWorkerReachesIt) {
  Audio audio(Audio::Backend::Mixer, clock_, 8);
  if (audio.backend() != Audio::Backend::Mixer) GTEST_SKIP() << "no audio device";
  std::vector<eng::SoundId> sounds;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "effect" + std::to_string(i) + ".wav";
    // Each file is one millisecond longer than the one before, so a length given to the wrong id
    // shows up in the last loop.
    write_wav(dir_ / name, 100 + i);
    sounds.push_back(audio.load(name, file(name.c_str())));
  }
  // The last one loaded is the last in the worker's order, so it is the least likely to be decoded
  // already.
  const int ch = audio.play(sounds.back());
  ASSERT_GT(ch, 0);
  EXPECT_EQ(Mix_Playing(ch - 1), 1) << "the device plays it, not the clock";
  for (int i = 0; i < 40; ++i) EXPECT_NEAR(audio.length_ms(sounds[static_cast<size_t>(i)]), 100.0 + i, 0.05);
}

// The device belongs to the service that opened it: when the service goes, so do the mixer and
// SDL's audio, and the next run starts from nothing.
TEST_F(AudioTest, NothingOfTheDeviceOutlivesItsService) {
  ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  // The second round shows that the device can be opened again after it was closed.
  for (int run = 0; run < 2; ++run) {
    {
      Audio audio(Audio::Backend::Mixer, clock_, 8);
      if (audio.backend() != Audio::Backend::Mixer) GTEST_SKIP() << "no audio device";
      // The loop is still playing when the service is destroyed, so closing must cope with a busy
      // channel.
      audio.play(audio.load("beep", file("beep.wav")), -1);
      EXPECT_TRUE(mixer_is_open());
    }
    EXPECT_FALSE(mixer_is_open());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  }
}

// A real driver that opens no device (SDL's disk driver with nowhere to write): the sound is
// simulated, and the driver stays up until the service goes, since stopping one waits on its
// device-watching thread (ALSA's sleeps 100 ms at a time) before the first frame.
TEST_F(AudioTest, ADriverThatOpensNoDeviceStaysUpUntilItsServiceGoes) {
  ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  setenv("SDL_DISKAUDIOFILE", (dir_ / "no" / "such" / "folder" / "out.raw").c_str(), 1);
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "disk", SDL_HINT_OVERRIDE);
  {
    Audio audio(Audio::Backend::Mixer, clock_, 8);
    EXPECT_EQ(audio.backend(), Audio::Backend::Simulated);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_NEAR(audio.length_ms(audio.load("beep", file("beep.wav"))), 100.0, 0.05);
    EXPECT_FALSE(mixer_is_open());
  }
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  unsetenv("SDL_DISKAUDIOFILE");
}

// The device path, on SDL's dummy driver: only what does not depend on real time.
TEST_F(AudioTest, MixerBackendDrivesNumberedChannels) {
  Audio audio(Audio::Backend::Mixer, clock_, 8);
  if (audio.backend() != Audio::Backend::Mixer) GTEST_SKIP() << "no audio device";
  const auto beep = audio.load("beep", file("beep.wav"));
  EXPECT_NEAR(audio.length_ms(beep), 100.0, 0.05);
  audio.reserve(2);
  const int ch = audio.play(beep, -1);
  // Two channels are reserved, so the first free one is 3, as on the simulated backend.
  EXPECT_EQ(ch, 3);
  EXPECT_TRUE(audio.is_playing(ch));
  audio.pause(ch);
  EXPECT_TRUE(audio.is_paused(ch));
  audio.resume(ch);
  EXPECT_FALSE(audio.is_paused(ch));
  audio.stop(ch);
  EXPECT_FALSE(audio.is_playing(ch));

  // A second device-backed service would fight over the same channels.
  Audio second(Audio::Backend::Mixer, clock_);
  // It does not fail but falls back to simulated sound, leaving the first service's channels
  // alone.
  EXPECT_EQ(second.backend(), Audio::Backend::Simulated);
}

TEST_F(AudioTest, MixerBackendStopsOnOwnerRelease) {
  Audio audio(Audio::Backend::Mixer, clock_, 8);
  if (audio.backend() != Audio::Backend::Mixer) GTEST_SKIP() << "no audio device";
  eng::Owner owner;
  const int ch = audio.play(audio.load("beep", file("beep.wav")), -1, 0, owner.id());
  ASSERT_TRUE(audio.is_playing(ch));
  owner.cancel_all();
  EXPECT_FALSE(audio.is_playing(ch));
}

}  // namespace

// A device that cannot open (here: ALSA pointed at a card no machine has) gives the game one
// line about it; the sound library's own complaints stay out of the terminal.
TEST_F(AudioTest, DeviceThatCannotOpenGivesOneLineAndSimulatedSound) {
  const char* old_driver = std::getenv("SDL_AUDIODRIVER");
  // Copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved_driver = old_driver ? old_driver : "";
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  // SDL takes the name of the device to open from AUDIODEV.
  setenv("AUDIODEV", "hw:97,0", 1);
  testing::internal::CaptureStderr();
  {
    Audio audio(Audio::Backend::Mixer, clock_, 8);
    EXPECT_EQ(audio.backend(), Audio::Backend::Simulated);
    const auto sound = audio.load("beep", file("beep.wav"));
    EXPECT_NEAR(audio.length_ms(sound), 100.0, 1.0);  // still decoded, on the dummy driver
  }
  // Read after the service is gone, so anything printed while it closes counts towards the one
  // line too.
  const std::string err = testing::internal::GetCapturedStderr();
  // The environment is put back before the checks, so tests that run later in this process get the
  // driver they had. A variable that was not set is removed rather than left empty.
  unsetenv("AUDIODEV");
  if (old_driver)
    setenv("SDL_AUDIODRIVER", saved_driver.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
  EXPECT_NE(err.find("audio: "), std::string::npos) << err;
}
