#include "nme/media/Mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "nme/Lib.h"
#include "rt/Error.h"
#include "rt/Trace.h"

namespace nme::media {
namespace {

constexpr int RATE = 44100;
constexpr int FRAME_BYTES = 4;  // 16-bit stereo

// Serialises opening, closing, starting and halting. The mixer's own
// callbacks never take it, so it may be held while calling into SDL_mixer.
std::recursive_mutex& controlMutex() {
  static auto* m = new std::recursive_mutex;
  return *m;
}

// The voice of each channel; the channel-finished callback takes it (on
// the mixer's thread or inside a halt). Never held while calling SDL_mixer.
// Never destroyed: the mixer's thread may still play while the program's
// statics go at exit.
struct Voices {
  std::mutex mutex;
  std::array<VoicePtr, Mixer::CHANNELS> of;
};
Voices& table() {
  static auto* t = new Voices;
  return *t;
}

// The sound library and its codecs are loaded the first time sound is used:
// a program that plays none does not pay for loading them at start-up.
#define QN_MIX_FUNCTIONS(X)                                                                                     \
  X(Mix_OpenAudioDevice) X(Mix_FreeChunk) X(Mix_Init) X(Mix_AllocateChannels) X(Mix_ChannelFinished)           \
  X(Mix_QuerySpec) X(Mix_CloseAudio) X(Mix_LoadWAV_RW) X(Mix_LoadMUS_RW) X(Mix_GetMusicTitleTag)                \
  X(Mix_GetMusicArtistTag) X(Mix_GetMusicAlbumTag) X(Mix_GetMusicCopyrightTag) X(Mix_FreeMusic) X(Mix_Playing) \
  X(Mix_UnregisterAllEffects) X(Mix_Volume) X(Mix_RegisterEffect) X(Mix_PlayChannel) X(Mix_HaltChannel)

struct MixApi {
#define QN_MIX_POINTER(name) decltype(&::name) name = nullptr;
  QN_MIX_FUNCTIONS(QN_MIX_POINTER)
#undef QN_MIX_POINTER
};

MixApi api;
bool apiLoaded = false;

// Under the control lock. Raises an error naming the reason when the
// library or one of its functions is missing.
void loadApi() {
  if (apiLoaded) return;
  void* lib = SDL_LoadObject("libSDL2_mixer-2.0.so.0");
  if (!lib) throw rt::Error(std::string("Sound error: cannot load the sound library: ") + SDL_GetError());
  MixApi loaded;
  bool complete = true;
#define QN_MIX_LOAD(name)                                                               \
  loaded.name = reinterpret_cast<decltype(&::name)>(SDL_LoadFunction(lib, #name)); \
  complete = complete && loaded.name;
  QN_MIX_FUNCTIONS(QN_MIX_LOAD)
#undef QN_MIX_LOAD
  if (!complete) {
    std::string error = SDL_GetError();
    SDL_UnloadObject(lib);
    throw rt::Error("Sound error: the sound library lacks " + error);
  }
  // Kept loaded for the program's life: the mixer's thread runs its code.
  api = loaded;
  apiLoaded = true;
}

std::atomic<bool> opened{false};
int outputRate = RATE;

void SDLCALL applyGains(int, void* stream, int len, void* udata) {
  auto* voice = static_cast<Voice*>(udata);
  auto* s = static_cast<std::int16_t*>(stream);
  int frames = len / FRAME_BYTES;
  float g0 = voice->gain[0], g1 = voice->gain[1], g2 = voice->gain[2], g3 = voice->gain[3];
  bool identity = g0 == 1.0f && g1 == 0.0f && g2 == 0.0f && g3 == 1.0f;
  int peakL = 0, peakR = 0;
  for (int i = 0; i < frames; ++i) {
    int l = s[2 * i], r = s[2 * i + 1];
    if (!identity) {
      l = static_cast<int>(std::lrint(std::clamp(g0 * l + g1 * r, -32768.0f, 32767.0f)));
      r = static_cast<int>(std::lrint(std::clamp(g2 * s[2 * i] + g3 * r, -32768.0f, 32767.0f)));
      s[2 * i] = static_cast<std::int16_t>(l);
      s[2 * i + 1] = static_cast<std::int16_t>(r);
    }
    peakL = std::max(peakL, std::abs(l));
    peakR = std::max(peakR, std::abs(r));
  }
  voice->leftPeak = std::min(1.0f, peakL / 32768.0f);
  voice->rightPeak = std::min(1.0f, peakR / 32768.0f);
  voice->frames += frames;
}

void SDLCALL effectDone(int, void*) {}

void SDLCALL channelFinished(int channel) {
  if (channel < 0 || channel >= Mixer::CHANNELS) return;
  VoicePtr voice;
  {
    std::lock_guard lock(table().mutex);
    voice = std::move(table().of[channel]);
  }
  if (!voice) return;
  voice->leftPeak = 0;
  voice->rightPeak = 0;
  // The samples are freed and the listeners run on the main thread.
  Lib::postUICallback([voice] {
    std::function<void()> onEnd = std::move(voice->onEnd);
    voice->pcm.reset();
    if (onEnd) onEnd();
  });
}

// The sound system's own library (ALSA, which SDL loads to probe for a
// device) prints each failed step of a probe on standard error: on a machine
// without a sound card a handful of lines reach the terminal. Its messages go
// to the log instead: those of opening the output in one entry after it,
// later ones as they come, each text once. Looked up by name, so nothing
// links it where it is not installed.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);

struct AlsaLog {
  std::mutex mutex;
  bool holding = false;
  std::vector<std::string> held;
  std::set<std::string> said;
};
AlsaLog& alsaLog() {
  static auto* log = new AlsaLog;  // the library may still call in at exit
  return *log;
}

void alsaMessage(const char* /*file*/, int /*line*/, const char* function, int err, const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt ? fmt : "", args);
  va_end(args);
  std::string message = (function && *function ? std::string(function) + ": " : std::string()) + text;
  if (err != 0) message += std::string(" (") + std::strerror(err < 0 ? -err : err) + ")";
  AlsaLog& log = alsaLog();
  {
    std::lock_guard lock(log.mutex);
    if (!log.said.insert(message).second) return;
    if (log.holding) {
      log.held.push_back(std::move(message));
      return;
    }
  }
  QN_TRACE("Sound system: " + message);
}

void routeAlsaMessagesToTheLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = SDL_LoadObject("libasound.so.2");
    if (!lib) {
      SDL_ClearError();
      return;
    }
    // Kept loaded: the handler is the library's state, and SDL loads the
    // same library when it probes.
    auto set = reinterpret_cast<int (*)(AlsaErrorHandler)>(SDL_LoadFunction(lib, "snd_lib_error_set_handler"));
    if (set) set(alsaMessage);
    SDL_ClearError();
  });
}

// Holds the sound system's messages while the output is opened, and logs
// what came in one entry at the end of the scope.
class AlsaMessagesHeld {
 public:
  AlsaMessagesHeld() {
    routeAlsaMessagesToTheLog();
    std::lock_guard lock(alsaLog().mutex);
    alsaLog().holding = true;
  }
  ~AlsaMessagesHeld() {
    std::vector<std::string> held;
    {
      std::lock_guard lock(alsaLog().mutex);
      alsaLog().holding = false;
      held.swap(alsaLog().held);
    }
    if (held.empty()) return;
    std::string all;
    for (const auto& m : held) all += (all.empty() ? "" : "; ") + m;
    QN_TRACE("Sound system, looking for an audio device: " + all);
  }
  AlsaMessagesHeld(const AlsaMessagesHeld&) = delete;
  AlsaMessagesHeld& operator=(const AlsaMessagesHeld&) = delete;
};

bool tryOpen(std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  if (api.Mix_OpenAudioDevice(RATE, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  return true;
}

}  // namespace

Pcm::Pcm(Mix_Chunk* chunk, std::shared_ptr<const Pcm> owner) : chunk_(chunk), owner_(std::move(owner)) {}

Pcm::~Pcm() {
  // Chunks are only made once the library is loaded.
  if (chunk_ && apiLoaded) api.Mix_FreeChunk(chunk_);
}

std::size_t Pcm::frames() const { return chunk_ ? chunk_->alen / FRAME_BYTES : 0; }

PcmPtr Pcm::slice(const PcmPtr& of, std::size_t first) {
  if (!of || !of->chunk_) return of;
  std::size_t n = of->frames();
  first = std::min(first, n);
  auto* part = static_cast<Mix_Chunk*>(SDL_calloc(1, sizeof(Mix_Chunk)));
  if (!part) throw rt::Error("Out of memory");
  part->allocated = 0;  // the samples stay the owner's
  part->abuf = of->chunk_->abuf + first * FRAME_BYTES;
  part->alen = static_cast<Uint32>((n - first) * FRAME_BYTES);
  part->volume = MIX_MAX_VOLUME;
  return std::make_shared<Pcm>(part, of->owner_ ? of->owner_ : of);
}

void Mixer::open() {
  std::lock_guard control(controlMutex());
  if (opened) return;
  loadApi();
  std::string error, first;
  bool ok = false, silent = false;
  {
    AlsaMessagesHeld held;
    ok = tryOpen(error);
    const char* asked = SDL_getenv("SDL_AUDIODRIVER");
    if (!ok && (!asked || !*asked)) {
      // No device here: play silently at the real rate, so programs that
      // wait for their sounds still run.
      first = error;
      SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
      ok = tryOpen(error);
      SDL_ResetHint(SDL_HINT_AUDIODRIVER);
      if (!ok) error = first;
      silent = ok;
    }
  }
  static std::once_flag said;
  if (silent) std::call_once(said, [&] { QN_TRACE("No audio output (" + first + "): sounds play silently."); });
  if (!ok) throw rt::Error("Sound error: cannot open the audio output: " + error);
  api.Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
  api.Mix_AllocateChannels(CHANNELS);
  api.Mix_ChannelFinished(channelFinished);
  int rate = RATE, channels = 2;
  Uint16 format = AUDIO_S16SYS;
  api.Mix_QuerySpec(&rate, &format, &channels);
  outputRate = rate;
  opened = true;
}

bool Mixer::isOpen() { return opened; }

void Mixer::close() {
  std::lock_guard control(controlMutex());
  if (!opened) return;
  haltAll();
  api.Mix_ChannelFinished(nullptr);
  api.Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  opened = false;
}

int Mixer::frequency() { return outputRate; }

PcmPtr Mixer::decode(const std::uint8_t* data, std::size_t size, std::string& error) {
  open();
  if (!data || size == 0) {
    error = "Empty sound data";
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(std::min<std::size_t>(size, INT32_MAX)));
  Mix_Chunk* chunk = rw ? api.Mix_LoadWAV_RW(rw, 1) : nullptr;
  if (!chunk) {
    error = SDL_GetError();
    if (error.empty()) error = "Unrecognised sound data";
    return nullptr;
  }
  return std::make_shared<Pcm>(chunk);
}

PcmPtr Mixer::fromSamples(const void* data, std::size_t bytes, bool isFloat, int channels, int rate) {
  open();
  SDL_AudioCVT cvt;
  SDL_AudioFormat from = isFloat ? AUDIO_F32SYS : AUDIO_S16SYS;
  if (SDL_BuildAudioCVT(&cvt, from, static_cast<Uint8>(channels), rate, AUDIO_S16SYS, 2, outputRate) < 0)
    throw rt::Error(std::string("Sound error: ") + SDL_GetError());
  std::size_t frameBytes = (isFloat ? 4 : 2) * static_cast<std::size_t>(channels);
  bytes -= bytes % frameBytes;
  auto* buf = static_cast<Uint8*>(SDL_malloc(std::max<std::size_t>(1, bytes * static_cast<std::size_t>(cvt.len_mult))));
  if (!buf) throw rt::Error("Out of memory");
  if (bytes) std::memcpy(buf, data, bytes);
  cvt.buf = buf;
  cvt.len = static_cast<int>(bytes);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    SDL_free(buf);
    throw rt::Error(std::string("Sound error: ") + SDL_GetError());
  }
  std::size_t out = cvt.needed ? static_cast<std::size_t>(cvt.len_cvt) : bytes;
  auto* chunk = static_cast<Mix_Chunk*>(SDL_calloc(1, sizeof(Mix_Chunk)));
  if (!chunk) {
    SDL_free(buf);
    throw rt::Error("Out of memory");
  }
  chunk->allocated = 1;  // Mix_FreeChunk frees buf with SDL_free
  chunk->abuf = buf;
  chunk->alen = static_cast<Uint32>(out - out % FRAME_BYTES);
  chunk->volume = MIX_MAX_VOLUME;
  return std::make_shared<Pcm>(chunk);
}

SoundTags Mixer::tags(const std::uint8_t* data, std::size_t size) {
  SoundTags t;
  if (!data || size == 0) return t;
  open();
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(std::min<std::size_t>(size, INT32_MAX)));
  Mix_Music* music = rw ? api.Mix_LoadMUS_RW(rw, 1) : nullptr;
  if (!music) return t;
  auto text = [](const char* s) { return s ? std::string(s) : std::string(); };
  t.title = text(api.Mix_GetMusicTitleTag(music));
  t.artist = text(api.Mix_GetMusicArtistTag(music));
  t.album = text(api.Mix_GetMusicAlbumTag(music));
  t.copyright = text(api.Mix_GetMusicCopyrightTag(music));
  api.Mix_FreeMusic(music);
  return t;
}

bool Mixer::start(const VoicePtr& voice, int loops) {
  std::lock_guard control(controlMutex());
  open();
  if (!voice || !voice->pcm) return false;
  std::vector<int> unused;
  {
    std::lock_guard lock(table().mutex);
    for (int i = 0; i < CHANNELS; ++i)
      if (!table().of[i]) unused.push_back(i);
  }
  // Only a start fills a channel, and starts hold the control lock.
  int channel = -1;
  for (int i : unused)
    if (!api.Mix_Playing(i)) {
      channel = i;
      break;
    }
  if (channel < 0) return false;
  {
    std::lock_guard lock(table().mutex);
    table().of[channel] = voice;
  }
  api.Mix_UnregisterAllEffects(channel);
  api.Mix_Volume(channel, MIX_MAX_VOLUME);
  api.Mix_RegisterEffect(channel, applyGains, effectDone, voice.get());
  if (api.Mix_PlayChannel(channel, voice->pcm->chunk(), std::max(0, loops)) < 0) {
    api.Mix_UnregisterAllEffects(channel);
    std::lock_guard lock(table().mutex);
    table().of[channel].reset();
    return false;
  }
  return true;
}

void Mixer::halt(const VoicePtr& voice) {
  std::lock_guard control(controlMutex());
  if (!opened || !voice) return;
  int channel = -1;
  {
    std::lock_guard lock(table().mutex);
    for (int i = 0; i < CHANNELS; ++i)
      if (table().of[i] == voice) channel = i;
  }
  // Between the look-up and the halt nothing can start on the channel (the
  // control lock); if the voice ended meanwhile, the halt does nothing.
  if (channel >= 0) api.Mix_HaltChannel(channel);
}

void Mixer::haltAll() {
  std::lock_guard control(controlMutex());
  if (!opened) return;
  {
    std::lock_guard lock(table().mutex);
    for (const VoicePtr& v : table().of)
      if (v) v->stopped = true;
  }
  api.Mix_HaltChannel(-1);
}

int Mixer::playingCount() {
  std::lock_guard lock(table().mutex);
  return static_cast<int>(std::count_if(table().of.begin(), table().of.end(), [](const VoicePtr& v) { return v != nullptr; }));
}

}  // namespace nme::media
