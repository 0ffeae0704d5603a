#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace nme::media {

// Decoded sound in the mixer's output format: signed 16-bit stereo frames
// at the mixer's rate. Immutable once made; shared by the sound that
// decoded it and the voices playing it.
class Pcm {
 public:
  // Takes the chunk; a slice names the owner of its samples.
  explicit Pcm(Mix_Chunk* chunk, std::shared_ptr<const Pcm> owner = nullptr);
  ~Pcm();
  Pcm(const Pcm&) = delete;
  Pcm& operator=(const Pcm&) = delete;

  Mix_Chunk* chunk() const { return chunk_; }
  std::size_t frames() const;
  // The frames of `of` from `first` on, sharing its samples.
  static std::shared_ptr<const Pcm> slice(const std::shared_ptr<const Pcm>& of, std::size_t first);

 private:
  Mix_Chunk* chunk_;
  std::shared_ptr<const Pcm> owner_;  // of a slice: the owner of its samples
};

using PcmPtr = std::shared_ptr<const Pcm>;

// Text tags of a compressed sound, where its format carries them.
struct SoundTags {
  std::string title, artist, album, copyright;
  bool empty() const { return title.empty() && artist.empty() && album.empty() && copyright.empty(); }
};

// One playing of a sound on a mixer channel. The mixer's thread updates the
// counters; the gains are read there on every buffer.
struct Voice {
  // Output left = gain[0] * in left + gain[1] * in right; output right =
  // gain[2] * in left + gain[3] * in right.
  std::atomic<float> gain[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  // Frames handed to the device so far, across loops.
  std::atomic<std::int64_t> frames{0};
  // Peak amplitude (0 to 1) of the last buffer played, per side.
  std::atomic<float> leftPeak{0}, rightPeak{0};
  // Set before a halt that is not the end of the sound: no completion.
  std::atomic<bool> stopped{false};
  // Runs on the main thread once the voice has ended (halted or done).
  std::function<void()> onEnd;
  // What it plays; kept alive until the voice has ended.
  PcmPtr pcm;
};

using VoicePtr = std::shared_ptr<Voice>;

// The sound output, over SDL_mixer. Opened on first use: the system's
// audio driver, else (no audio device, no driver asked for) SDL's silent
// "dummy" driver, which plays at the real rate; a driver named in
// SDL_AUDIODRIVER is the only one tried. open raises an error naming the
// reason when no output can be had.
//
// Voices end on the mixer's thread; their onEnd runs later on the main
// thread through the loop's job queue, never on the mixer's thread.
class Mixer {
 public:
  static constexpr int CHANNELS = 32;

  static void open();
  static bool isOpen();
  // Halts every voice (no completions) and closes the output.
  static void close();
  static int frequency();

  // Decodes a whole compressed sound (WAV, OGG, MP3, FLAC...); null with
  // the reason in `error` when it cannot. Opens the mixer.
  static PcmPtr decode(const std::uint8_t* data, std::size_t size, std::string& error);
  // Interleaved 32-bit float or 16-bit integer samples at any rate.
  static PcmPtr fromSamples(const void* data, std::size_t bytes, bool isFloat, int channels, int rate);
  static SoundTags tags(const std::uint8_t* data, std::size_t size);

  // Plays pcm (loops more times after the first) on a free channel; false
  // when none is free.
  static bool start(const VoicePtr& voice, int loops);
  // Ends a voice that plays; its onEnd still runs.
  static void halt(const VoicePtr& voice);
  // Halts every voice, as stopped.
  static void haltAll();
  static int playingCount();
};

}  // namespace nme::media
