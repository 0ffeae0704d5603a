// Lib.Media.Audio in real sessions, over the real mixer on SDL's silent
// driver.
#include <gtest/gtest.h>

#include <string>

#include "hlua/ExpressionCases.h"
#include "hlua/LuaManager.h"
#include "hlua/declare/LuaMediaAudio.h"
#include "nme/media/Mixer.h"
#include "nme/media/Sound.h"
#include "nme/net/URLRequest.h"
#include "rt/Array.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

using qntest::SessionTest;

namespace {

// A session that has ended gives null for its sounds, which counts as 0 here.
std::size_t sizeOf(const rt::Dynamic& list) { return list.isArray() ? list.asArray()->items.size() : 0; }

class LuaAudio : public qntest::ExpressionTest {
 protected:
  // Runs the loop in real time until done() holds (at most 10 s).
  bool until(const std::function<bool()>& done) {
    // The condition is asked before each frame, so one that already holds costs no frame; the
    // pause gives the mixer real time to play.
    for (int i = 0; i < 10000 && !done(); ++i) {
      app->stepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
};

// Arguments are converted, not refused: the text '0.5' becomes the volume 0.5 and a table as pan
// becomes 0. A file name is no request, so the sound has no url, and playing a sound without data
// is an error the script sees.
TEST_F(LuaAudio, TransformsConvertTheirArgumentsAndSoundsStartEmpty) {
  expectAll({
      {"M.Audio.SoundTransform.new().volume .. ',' .. M.Audio.SoundTransform.new().pan", "1,0"},
      {"M.Audio.SoundTransform.new('0.5', {}).volume .. ',' .. M.Audio.SoundTransform.new('0.5', {}).pan", "0.5,0"},
      {"M.Audio.SoundTransform.new(0.25, -1).leftToLeft", "1"},
      {"M.Audio.SoundTransform._ ~= nil and M.Audio.Sound._ ~= nil", "true"},
      {"M.Audio.Sound.new().length", "0"},
      {"M.Audio.Sound.new('a file name', 7, 1, 2).url", "nil"},
      {"M.Audio.Sound.new().play()", "error: Sound has no data to play"},
  });
}

TEST_F(LuaAudio, APlayingSoundCompletesInTheScriptAndTheSessionsEndClosesTheRest) {
  // Each frame is two shorts, left and right, so 2205 frames at 44100 per second last 50 ms and
  // 4410 last 100 ms. The position goes back to 0 before loading, because writing left it at the
  // end. The second sound loops 100000 times, so it is still playing when the session ends.
  auto record = run(R"lua(
    local A = Lib.Media.Audio
    local function level(frames)
      local bytes = Lib.Media.Utils.ByteArray.new()
      for i = 1, frames do
        bytes.writeShort(8000)
        bytes.writeShort(-8000)
      end
      bytes.position = 0
      local s = A.Sound.new()
      s.loadPCMFromByteArray(bytes, frames, "short", true, 44100)
      return s
    end
    short = level(2205)
    long = level(4410)
    print("length", short.length, long.length)
    local once = short.play(0, 0, A.SoundTransform.new(0.5))
    print("volume", once.soundTransform.volume)
    once.addEventListener(Lib.Media.Events.Event.SOUND_COMPLETE, function(e) print("complete", e.type) end)
    forever = long.play(0, 100000)
    forever.addEventListener("soundComplete", function(e) print("never") end)
  )lua");
  EXPECT_TRUE(console.has("length\t50\t100")) << console.all();
  EXPECT_TRUE(console.has("volume\t0.5")) << console.all();
  ASSERT_TRUE(until([&] { return console.has("complete\tsoundComplete"); })) << console.all();
  rt::Dynamic sounds = record->get_sounds();
  // The list holds the sounds that were made, not those playing: the completed one is still in it.
  ASSERT_EQ(sizeOf(sounds), 2u);
  auto first = sounds.asArray()->items[0].as<nme::media::Sound>();
  auto second = sounds.asArray()->items[1].as<nme::media::Sound>();
  ASSERT_TRUE(first && second);
  EXPECT_DOUBLE_EQ(first->get_length(), 50) << "in the order they were made";
  // Only the looping sound is left in the mixer.
  EXPECT_EQ(nme::media::Mixer::playingCount(), 1);

  manager->terminateLuaInstance(record);
  EXPECT_TRUE(record->get_sounds().isNull());
  EXPECT_EQ(nme::media::Mixer::playingCount(), 0);
  // The test's own pointer keeps the object alive, so its length can still be read after the
  // session has closed it.
  EXPECT_EQ(second->get_length(), 0) << "closed";
  // These frames give a late completion event the chance to reach the script, where it would print
  // "never".
  app->stepFrames(5);
  EXPECT_FALSE(console.has("never"));
}

TEST_F(SessionTest, SoundNewLoadsARequestAndFailsOnceTheSessionHasEnded) {
  auto record = make();
  rt::Dynamic audio = hlua::declare::LuaMediaAudio::getDeclaration(record);
  // The constructor is fetched while the session lives and kept, so that the same function can be
  // called again after the end.
  rt::Dynamic soundNew = rt::Reflect::field(rt::Reflect::field(audio, "Sound"), "new");
  auto request = std::make_shared<nme::net::URLRequest>(std::string(QN_FIXTURES_DIR) + "/audio/tone.ogg");
  rt::Dynamic loaded = soundNew(rt::Dynamic::fromObject(request));
  // The length is in milliseconds, with 1 allowed for rounding.
  EXPECT_NEAR(rt::Reflect::field(loaded, "length").asFloat(), 250, 1);
  ASSERT_EQ(sizeOf(record->get_sounds()), 1u);
  manager->terminateLuaInstance(record);
  try {
    soundNew(rt::Dynamic::fromObject(request));
    ADD_FAILURE() << "made a sound for an ended session";
  } catch (const rt::Error& e) {
    EXPECT_STREQ(e.what(), rt::NULL_OBJECT_REFERENCE);
  }
  EXPECT_EQ(rt::Reflect::field(loaded, "length").asFloat(), 0) << "closed with its session";
  EXPECT_TRUE(record->get_sounds().isNull());
}

}  // namespace
