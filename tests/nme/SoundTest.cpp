// Sounds decoded and played through the real mixer on SDL's silent driver,
// which consumes the output at the real rate; what reaches the output is
// read back from the mixer's final mix.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "nme/app/Headless.h"
#include "nme/events/IOErrorEvent.h"
#include "nme/media/Mixer.h"
#include "nme/media/Sound.h"
#include "nme/media/SoundChannel.h"
#include "nme/media/SoundTransform.h"
#include "nme/net/URLRequest.h"
#include "nme/utils/ByteArray.h"
#include "rt/ClassInfo.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "sys/net/ServerFixture.h"

using nme::media::Mixer;
using nme::media::Sound;
using nme::media::SoundChannel;
using nme::media::SoundTransform;

namespace {

const std::string AUDIO = std::string(QN_FIXTURES_DIR) + "/audio/";

// Sums what the output receives, per side: frames that are not silent and
// the sum of the sample values.
struct Output {
  // Atomic because the mixer's audio thread adds to these while the main thread reads and resets
  // them. The sums are 64 bits wide because a long run outgrows 32: 1000 passes of 2205 frames at
  // level 16384 come to about 36 thousand million.
  std::atomic<long long> loudFrames{0};
  std::atomic<long long> left{0}, right{0};
  void reset() {
    loudFrames = 0;
    left = 0;
    right = 0;
  }
};
Output output;

// Runs on the audio thread for each mixed buffer. It reads the stream as interleaved 16-bit
// stereo, so len / 2 is the count of samples and each step of two is one frame. Totals are
// gathered in locals and added once per buffer. The three additions are separate, so a test that
// compares exact sums calls settle() first.
void SDLCALL listen(void*, Uint8* stream, int len) {
  auto* s = reinterpret_cast<const Sint16*>(stream);
  long long loud = 0, l = 0, r = 0;
  // Testing i + 1 keeps the read of the right sample inside the buffer, even if the count of
  // samples were odd.
  for (int i = 0; i + 1 < len / 2; i += 2) {
    if (s[i] != 0 || s[i + 1] != 0) ++loud;
    l += s[i];
    r += s[i + 1];
  }
  output.loudFrames += loud;
  output.left += l;
  output.right += r;
}

class SoundTest : public ::testing::Test {
 protected:
  // The order matters: voices left from an earlier test have to end before the reset, or their
  // frames would count towards this test.
  void SetUp() override {
    Mixer::open();
    Mix_SetPostMix(listen, nullptr);
    settle();
    output.reset();
  }
  // Halting only asks the voices to end; settle() then steps the loop until the mixer counts none,
  // so no event of this test is left for the next one.
  void TearDown() override {
    Mixer::haltAll();
    settle();
    Mix_SetPostMix(nullptr, nullptr);
  }

  // Runs the loop in real time until done() holds (at most 10 s).
  bool until(const std::function<bool()>& done) {
    // The condition is checked before each step, so one that already holds costs no frame.
    // Stepping the app delivers events on this thread, and the sleep gives the audio thread real
    // time to consume output. The check after the loop catches what the last step brought.
    for (int i = 0; i < 10000; ++i) {
      if (done()) return true;
      app.stepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // Lets the ends of earlier voices reach the main thread.
  void settle() {
    until([] { return Mixer::playingCount() == 0; });
    // A count of zero says the voices are gone, not that their events have been delivered; the two
    // extra frames give those time to be dispatched.
    app.stepFrames(2);
  }

  static std::shared_ptr<Sound> fromFile(const std::string& path) {
    auto sound = std::make_shared<Sound>();
    sound->load(std::make_shared<nme::net::URLRequest>(path));
    return sound;
  }

  // `frames` stereo frames of one constant level per side, in the mixer's
  // own format, so every frame that plays is loud and its sum is exact.
  static std::shared_ptr<Sound> level(int frames, int left, int right) {
    auto bytes = std::make_shared<nme::utils::ByteArray>();
    for (int i = 0; i < frames; ++i) {
      bytes->writeShort(left);
      bytes->writeShort(right);
    }
    // Writing leaves the position at the end, and loading reads from the position onwards.
    bytes->set_position(0);
    auto sound = std::make_shared<Sound>();
    // Passing the mixer's own rate avoids resampling, which would change the number of frames and
    // their values.
    sound->loadPCMFromByteArray(bytes, frames, "short", true, Mixer::frequency());
    return sound;
  }

  // As a member it exists before SetUp() and outlives TearDown(), both of which step it through
  // settle().
  nme::app::Headless app{64, 64};
};

TEST_F(SoundTest, DecodesEachFormatWithItsLengthAndTags) {
  struct Case {
    const char* file;
    double minMs, maxMs;
    const char* title;
  };
  // The encoder of MP3 pads the start and the end.
  const Case cases[] = {{"tone.wav", 249, 251, nullptr},
                        {"tone.ogg", 249, 251, "Short tone"},
                        {"tone.mp3", 249, 320, nullptr},
                        {"tone.flac", 249, 251, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> events;
    auto sound = fromFile(AUDIO + c.file);
    // Listeners are added after load() has returned, so this also requires that the events come
    // later, from the loop, even for a local file.
    sound->addEventListener("complete", [&](nme::events::Event& e) { events.push_back(e.type); });
    sound->addEventListener("id3", [&](nme::events::Event& e) { events.push_back(e.type); });
    sound->addEventListener("ioError", [&](nme::events::IOErrorEvent& e) { events.push_back("ioError " + e.text); });
    // The length is read before the loop has run: a local file is already decoded when load()
    // returns.
    EXPECT_GE(sound->get_length(), c.minMs);
    EXPECT_LE(sound->get_length(), c.maxMs);
    // The tags are announced before completion, so an "id3" alone does not end the wait. An
    // "ioError" does end it, and then shows up in the comparison below.
    ASSERT_TRUE(until([&] { return !events.empty() && events.back() != "id3"; }));
    if (c.title) {
      EXPECT_EQ(events, (std::vector<std::string>{"id3", "complete"}));
      EXPECT_EQ(sound->get_id3()->songName.value_or(""), c.title);
      EXPECT_EQ(sound->get_id3()->artist.value_or(""), "Quarnel tests");
    } else {
      EXPECT_EQ(events, std::vector<std::string>{"complete"});
    }
    // The byte counts are those of the encoded file, not of the decoded samples.
    EXPECT_EQ(sound->get_bytesTotal(), static_cast<double>(std::filesystem::file_size(AUDIO + c.file)));
    EXPECT_EQ(sound->get_bytesLoaded(), sound->get_bytesTotal());
  }
}

TEST_F(SoundTest, PlaysToTheEndAndCompletesOnTheMainThread) {
  auto sound = fromFile("file://" + AUDIO + "tone.wav");
  auto channel = sound->play();
  ASSERT_TRUE(channel);
  std::vector<std::thread::id> completedOn;
  channel->addEventListener("soundComplete", [&](nme::events::Event&) { completedOn.push_back(std::this_thread::get_id()); });
  double seen = 0;
  ASSERT_TRUE(until([&] {
    // Keeps the highest position seen on the way, to show that it never runs past the length, not
    // even just before the end.
    seen = std::max(seen, channel->get_position());
    return !completedOn.empty();
  }));
  // Comparing whole vectors checks two things at once: the event came exactly once, and on the
  // thread that steps the loop.
  EXPECT_EQ(completedOn, std::vector<std::thread::id>{std::this_thread::get_id()});
  EXPECT_NEAR(channel->get_position(), sound->get_length(), 0.1);
  EXPECT_LE(seen, sound->get_length() + 0.1);
  // More frames after the end would bring out a second completion event.
  app.stepFrames(3);
  EXPECT_EQ(completedOn.size(), 1u);
}

TEST_F(SoundTest, LoopsStartTimeAndStopDecideWhatPlays) {
  constexpr int FRAMES = 2205;  // 50 ms at 44100
  auto sound = level(FRAMES, 16384, 8192);
  // The frame counts below hold only at this rate: 2205 / 44100 s is 50 ms.
  ASSERT_EQ(Mixer::frequency(), 44100);
  EXPECT_DOUBLE_EQ(sound->get_length(), 50);
  struct Case {
    double startMs;
    int loops;
    long long frames;
  };
  // Loops count the repeats after the first pass, so 2 loops give 3 passes, 6615 frames. A start
  // time applies to every pass: 25 ms is 1102.5 frames, cut to 1102, which leaves 1103 per pass
  // and 2206 for two. A start at 60 ms lies past the end, so nothing is heard, yet the channel
  // still completes.
  const Case cases[] = {{0, 0, FRAMES}, {0, 2, 3 * FRAMES}, {25, 1, 2 * (FRAMES - 1102)}, {60, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.startMs) + " ms, loops " + std::to_string(c.loops));
    output.reset();
    bool complete = false;
    auto channel = sound->play(c.startMs, c.loops);
    ASSERT_TRUE(channel);
    channel->addEventListener("soundComplete", [&](nme::events::Event&) { complete = true; });
    ASSERT_TRUE(until([&] { return complete; }));
    settle();
    EXPECT_EQ(output.loudFrames, c.frames);
    // Exact equality works because each loud frame carries the same level: 2206 frames at 16384
    // sum to 36143104 on the left.
    EXPECT_EQ(output.left, c.frames * 16384);
    EXPECT_EQ(output.right, c.frames * 8192);
  }

  // Stopped halfway through the first of many passes: no completion, and
  // the position stays where it stopped.
  output.reset();
  bool complete = false;
  auto channel = sound->play(0, 1000);
  channel->addEventListener("soundComplete", [&](nme::events::Event&) { complete = true; });
  // More than 6615 loud frames means that over three passes have been mixed. The position checked
  // below still lies within 0 to 50 ms, so it counts inside one pass and not over all of them.
  ASSERT_TRUE(until([&] { return output.loudFrames > 3 * FRAMES; }));
  channel->stop();
  double at = channel->get_position();
  long long played = output.loudFrames;
  settle();
  app.stepFrames(5);
  EXPECT_FALSE(complete);
  EXPECT_EQ(channel->get_position(), at);
  EXPECT_GT(at, 0);
  EXPECT_LE(at, 50);
  // A full run would take over 50 seconds, so a smaller count shows that the stop cut it short.
  EXPECT_LT(played, 1000LL * FRAMES);
  EXPECT_EQ(channel->get_leftPeak(), 0);
}

TEST_F(SoundTest, VolumeAndPanReachTheOutput) {
  constexpr int FRAMES = 4410;
  auto sound = level(FRAMES, 16384, 16384);
  struct Case {
    double volume, pan;
    long long left, right;  // per frame
  };
  // Panning lowers the far side and leaves the near one at full level: pan -0.5 keeps the left at
  // 16384 and halves the right to 8192. Values out of range are limited when mixed, so volume 7
  // with pan -3 sounds like volume 1 with pan -1.
  const Case cases[] = {{1, 0, 16384, 16384},  {0.5, 0, 8192, 8192}, {1, 1, 0, 16384},
                        {1, -0.5, 16384, 8192}, {0, 0, 0, 0},         {7, -3, 16384, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("volume " + std::to_string(c.volume) + ", pan " + std::to_string(c.pan));
    output.reset();
    bool complete = false;
    auto channel = sound->play(0, 0, std::make_shared<SoundTransform>(c.volume, c.pan));
    channel->addEventListener("soundComplete", [&](nme::events::Event&) { complete = true; });
    // The transform reads back as it was given, -3 included; the limit applies to the output, not
    // to the stored value.
    EXPECT_EQ(channel->get_soundTransform()->pan, c.pan);
    ASSERT_TRUE(until([&] { return complete; }));
    settle();
    // The tolerance is one unit per frame, which leaves room for rounding when a sample is scaled.
    EXPECT_NEAR(static_cast<double>(output.left), static_cast<double>(c.left) * FRAMES, FRAMES);
    EXPECT_NEAR(static_cast<double>(output.right), static_cast<double>(c.right) * FRAMES, FRAMES);
  }

  // A transform set while it plays applies from the next buffer on; the
  // channel keeps a copy, not the caller's object.
  output.reset();
  auto transform = std::make_shared<SoundTransform>();
  transform->leftToLeft = 0;
  transform->leftToRight = 1;  // the left input only on the right speaker
  auto channel = sound->play(0, 1000);
  ASSERT_TRUE(until([&] { return output.loudFrames > 0; }));
  channel->set_soundTransform(transform);
  // Changed after it was handed over: if the channel kept this object, it would fall silent and
  // the wait below would fail.
  transform->volume = 0;
  // Each side alone peaks at about 0.5 (16384 of 32768). More than 0.9 on the right is reached
  // only when the left input is added to the right one, which keeps its default gain of 1.
  ASSERT_TRUE(until([&] { return channel->get_rightPeak() > 0.9 && channel->get_leftPeak() == 0; }));
  EXPECT_EQ(channel->get_soundTransform()->volume, 1);
  channel->stop();
}

TEST_F(SoundTest, ADownloadPlaysWhatWasAskedOfItOnceItArrives) {
  std::string wav;
  {
    std::ifstream in(AUDIO + "tone.wav", std::ios::binary);
    wav.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The handler captures wav by reference, so the string is declared before the server and
  // outlives it.
  qntest::RunningServer srv([&wav](qntest::ScriptedClient& c) {
    if (c.request->url == "tone.wav") {
      c.writeString(wav);
    } else {
      c.responseCode = {404, "Not Found"};
      c.writeString("no");
    }
    c.finalize();
  });
  std::string base = "http://127.0.0.1:" + std::to_string(srv.port) + "/";

  std::vector<std::string> events;
  auto sound = fromFile(base + "tone.wav");
  sound->addEventListener("complete", [&](nme::events::Event& e) { events.push_back(e.type); });
  EXPECT_TRUE(sound->get_isBuffering());
  // The channel is returned at once and has to remember the start time of 100 ms until the
  // download is decoded.
  auto channel = sound->play(100);  // asked before the data is there
  ASSERT_TRUE(channel);
  bool complete = false;
  channel->addEventListener("soundComplete", [&](nme::events::Event&) { complete = true; });
  ASSERT_TRUE(until([&] { return complete; }));
  EXPECT_EQ(events, std::vector<std::string>{"complete"});
  EXPECT_FALSE(sound->get_isBuffering());
  EXPECT_NEAR(sound->get_length(), 250, 1);
  EXPECT_EQ(sound->get_bytesTotal(), static_cast<double>(wav.size()));
  // The position counts from the start of the sound, so it ends at the full length although the
  // first 100 ms were skipped.
  EXPECT_NEAR(channel->get_position(), sound->get_length(), 0.1);
  EXPECT_GT(output.loudFrames, 0);

  std::vector<std::string> errors;
  auto missing = fromFile(base + "none.wav");
  missing->addEventListener("ioError", [&](nme::events::IOErrorEvent& e) { errors.push_back(e.text); });
  // A channel waiting on a download that fails must neither report completion nor leave a voice
  // counted as playing.
  auto waiting = missing->play();
  bool never = false;
  waiting->addEventListener("soundComplete", [&](nme::events::Event&) { never = true; });
  ASSERT_TRUE(until([&] { return !errors.empty(); }));
  EXPECT_EQ(errors, std::vector<std::string>{"Http Error #404"});
  app.stepFrames(3);
  EXPECT_FALSE(never);
  EXPECT_EQ(Mixer::playingCount(), 0);
}

TEST_F(SoundTest, DamagedOrMissingDataGivesAnErrorEventOrError) {
  // The process id in the name keeps runs at the same time out of each other's files.
  auto dir = std::filesystem::temp_directory_path() / ("qn-sound-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string wav;
  {
    std::ifstream in(AUDIO + "tone.wav", std::ios::binary);
    wav.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Keeps the header alone, without samples; the two bytes cleared next hold the channel count.
  std::string brokenFormat = wav.substr(0, 44);
  brokenFormat[22] = 0;  // no channels
  brokenFormat[23] = 0;
  const std::pair<const char*, std::string> files[] = {
      {"noise.mp3", std::string(3000, '\x5a')}, {"empty.ogg", ""}, {"format.wav", brokenFormat}};
  for (const auto& [name, content] : files) {
    SCOPED_TRACE(name);
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << content;
    std::vector<std::string> errors;
    auto sound = fromFile(path);
    sound->addEventListener("ioError", [&](nme::events::IOErrorEvent& e) { errors.push_back(e.text); });
    // Recorded in the same list, so an unexpected success ends the wait at once and then fails the
    // check of the message.
    sound->addEventListener("complete", [&](nme::events::Event&) { errors.push_back("complete"); });
    ASSERT_TRUE(until([&] { return !errors.empty(); }));
    EXPECT_NE(errors[0].find("cannot be decoded"), std::string::npos) << errors[0];
    EXPECT_EQ(sound->get_length(), 0);
    // After a failed load, play() throws instead of returning a silent channel.
    EXPECT_THROW(sound->play(), rt::Error);
  }

  std::vector<std::string> errors;
  auto missing = fromFile((dir / "none.wav").string());
  missing->addEventListener("ioError", [&](nme::events::IOErrorEvent& e) { errors.push_back(e.text); });
  ASSERT_TRUE(until([&] { return !errors.empty(); }));
  EXPECT_EQ(errors[0], "File not found: " + (dir / "none.wav").string());

  auto bytes = std::make_shared<nme::utils::ByteArray>(std::vector<std::uint8_t>(100, 7));
  // Loading from memory reports failure by throwing to the caller, where loading from a path or
  // address sends an event.
  EXPECT_THROW(std::make_shared<Sound>()->loadCompressedDataFromByteArray(bytes, 100), rt::Error);
  EXPECT_THROW(std::make_shared<Sound>()->loadPCMFromByteArray(bytes, 10, "double"), rt::Error);
  std::filesystem::remove_all(dir);
}

TEST_F(SoundTest, BytesInMemoryDecodeAndAClosedSoundStopsAndRefusesToPlay) {
  std::ifstream in(AUDIO + "tone.flac", std::ios::binary);
  std::vector<std::uint8_t> flac{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto bytes = std::make_shared<nme::utils::ByteArray>();
  // Two bytes of other data come first, so decoding succeeds only if it starts at the position, 2,
  // and not at the start of the array.
  bytes->writeUTFBytes("xx");
  bytes->writeBytes(std::make_shared<nme::utils::ByteArray>(flac));
  bytes->set_position(2);
  auto sound = std::make_shared<Sound>();
  // A length of 0 takes everything from the position to the end, which the check of the position
  // below confirms.
  sound->loadCompressedDataFromByteArray(bytes, 0);
  EXPECT_NEAR(sound->get_length(), 250, 1);
  EXPECT_EQ(bytes->get_position(), bytes->get_length());
  EXPECT_THROW(sound->loadCompressedDataFromByteArray(bytes, 0), rt::Error) << "loaded once only";

  bool complete = false;
  auto channel = sound->play(0, 1000);
  channel->addEventListener("soundComplete", [&](nme::events::Event&) { complete = true; });
  // Waits until the voice is really being mixed, so that close() acts on a running sound and not
  // on one about to start.
  ASSERT_TRUE(until([&] { return Mixer::playingCount() == 1 && channel->get_position() > 0; }));
  sound->close();
  // A second close must do no harm.
  sound->close();
  settle();
  EXPECT_EQ(Mixer::playingCount(), 0);
  // Being closed is not the same as playing to the end, so no completion is sent.
  EXPECT_FALSE(complete);
  EXPECT_EQ(sound->get_length(), 0);
  EXPECT_THROW(sound->play(), rt::Error);
}

TEST_F(SoundTest, ReflectedByNameWithTheUsualMembers) {
  const rt::ClassInfo* cls = rt::Type::resolveClass("nme.media.SoundTransform");
  ASSERT_TRUE(cls);
  // Created with no arguments, so the values read below are the defaults.
  rt::Dynamic t = rt::Dynamic::fromObject(cls->createInstance({}));
  EXPECT_EQ(rt::Reflect::field(t, "volume").asFloat(), 1);
  EXPECT_EQ(rt::Reflect::field(t, "pan").asFloat(), 0);
  EXPECT_EQ(rt::Reflect::field(t, "rightToRight").asFloat(), 1);
  const rt::ClassInfo* context = rt::Type::resolveClass("nme.media.SoundLoaderContext");
  ASSERT_TRUE(context);
  EXPECT_EQ(rt::Reflect::field(rt::Dynamic::fromObject(context->createInstance({})), "bufferTime").asFloat(), 1000);
  EXPECT_TRUE(rt::Type::resolveClass("nme.media.ID3Info"));
  EXPECT_TRUE(rt::Type::resolveClass("nme.media.SoundChannel"));

  const rt::ClassInfo* soundClass = rt::Type::resolveClass("nme.media.Sound");
  ASSERT_TRUE(soundClass);
  rt::Dynamic request = rt::Dynamic::fromObject(std::make_shared<nme::net::URLRequest>(AUDIO + "tone.ogg"));
  std::vector<rt::Dynamic> args{request};
  // Passing a request to the constructor also loads it, so the length can be read straight away.
  rt::Dynamic sound = rt::Dynamic::fromObject(soundClass->createInstance(args));
  EXPECT_NEAR(rt::Reflect::field(sound, "length").asFloat(), 250, 1);
  EXPECT_EQ(rt::Reflect::field(sound, "url").toString(), AUDIO + "tone.ogg");
  // Called through reflection, with the start time, loops and transform passed as dynamic values.
  rt::Dynamic channel = rt::Reflect::field(sound, "play")(0, 0, rt::Dynamic::fromObject(std::make_shared<SoundTransform>(0.25)));
  EXPECT_EQ(rt::Reflect::field(rt::Reflect::field(channel, "soundTransform"), "volume").asFloat(), 0.25);
  rt::Reflect::field(channel, "stop")();
  // A tag the file does not carry reads as null, not as an empty text.
  EXPECT_TRUE(rt::Reflect::field(rt::Reflect::field(sound, "id3"), "year").isNull());
}

// Runs last in this binary's order of declaration: it closes the output.
TEST_F(SoundTest, NoOutputAtAllIsAClearError) {
  // Decoded while the output is still open, to be played after it has been closed and opened
  // again.
  auto sound = fromFile(AUDIO + "tone.wav");
  Mixer::close();
  const char* before = std::getenv("SDL_AUDIODRIVER");
  // Copied because setenv may invalidate the text that getenv returned; afterwards the pointer
  // serves only to tell whether the variable was set.
  std::string kept = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  try {
    // Loading opens the output when it is closed, so the error already appears here and not first
    // at play().
    fromFile(AUDIO + "tone.wav");
    ADD_FAILURE() << "opened";
  } catch (const rt::Error& e) {
    EXPECT_NE(std::string(e.what()).find("Sound error: cannot open the audio output"), std::string::npos) << e.what();
  }
  EXPECT_THROW(sound->play(), rt::Error);
  EXPECT_FALSE(Mixer::isOpen());
  // No driver asked for: the system's, or the silent one where there is
  // no device (as on a machine without sound).
  setenv("SDL_AUDIODRIVER", "", 1);
  EXPECT_NO_THROW(Mixer::open());
  EXPECT_TRUE(Mixer::isOpen());
  // Closed before the variable is restored, so that the next opening picks its driver from the
  // restored value.
  Mixer::close();
  if (before) setenv("SDL_AUDIODRIVER", kept.c_str(), 1);
  else unsetenv("SDL_AUDIODRIVER");
  // A sound decoded before plays once the output is back.
  auto channel = sound->play();
  EXPECT_TRUE(channel);
  EXPECT_TRUE(Mixer::isOpen());
}

}  // namespace
