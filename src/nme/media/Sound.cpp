/*
 * Turns a URL or a byte array into one decoded buffer and starts channels on it. The local and the
 * download path of load meet in loaded, which decodes and hands over to setPcm; the byte array
 * loaders check their input and call setPcm themselves, without posting events. setPcm also starts
 * the channels that play queued during a download. A generation number, raised by load and close,
 * ties loader callbacks and posted events to the load that made them, so late ones are dropped.
 * Once data is set or the sound is closed, the loaders raise an error.
 */
#include "nme/media/Sound.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "nme/Lib.h"
#include "nme/events/IOErrorEvent.h"
#include "nme/events/ProgressEvent.h"
#include "nme/net/URLLoader.h"
#include "nme/utils/ByteArray.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace nme::media {
namespace {

bool isDownload(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

std::string localPath(const std::string& url) { return url.rfind("file://", 0) == 0 ? url.substr(7) : url; }

// An empty tag becomes nullopt, which is how loaded tells whether there is anything to announce
// with an ID3 event.
std::optional<std::string> tag(const std::string& s) {
  return s.empty() ? std::nullopt : std::optional<std::string>(s);
}

}  // namespace

Sound::Sound() : id3_(std::make_shared<ID3Info>()) {}

Sound::~Sound() = default;

bool Sound::get_isBuffering() const { return loading_; }

// Frames are counted at the mixer's rate, so 22050 frames at 44100 Hz give 500 ms.
double Sound::get_length() const {
  return pcm_ ? static_cast<double>(pcm_->frames()) * 1000.0 / Mixer::frequency() : 0.0;
}

// A failed load leaves pcm_ null and loading_ false, so the same sound may be loaded again.
void Sound::ensureLoadable() const {
  if (closed_) throw rt::Error("Sound is closed");
  if (pcm_ || loading_) throw rt::Error("Sound is already loaded");
}

// The captured pointer keeps the sound alive until the job runs. The generation is compared at
// that moment, not when posting, so a close or a newer load in between cancels the job.
void Sound::post(int generation, std::function<void(Sound&)> job) {
  auto self = std::static_pointer_cast<Sound>(shared_from_this());
  Lib::postUICallback([self, generation, job = std::move(job)] {
    if (self->generation_ == generation) job(*self);
  });
}

void Sound::setPcm(PcmPtr pcm, const std::uint8_t* encoded, std::size_t size) {
  pcm_ = std::move(pcm);
  if (encoded) {
    SoundTags t = Mixer::tags(encoded, size);
    // Filled in place, so an info object fetched before the load finished shows the tags too.
    id3_->songName = tag(t.title);
    id3_->artist = tag(t.artist);
    id3_->album = tag(t.album);
  }
  // Channels asked for during a download start now, in their order.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  // at holds the start in milliseconds and the loop count: 1500 ms at 44100 Hz is frame 66150.
  for (auto& [channel, at] : waiting)
    channel->nmeStart(pcm_, static_cast<std::size_t>(at.first * Mixer::frequency() / 1000.0), at.second);
}

void Sound::load(const net::URLRequestPtr& stream, const std::shared_ptr<SoundLoaderContext>&, bool,
                 const std::optional<std::string>&) {
  const net::URLRequest& request = rt::deref(stream);
  // Both calls may raise an error, so they come before any field changes and a refused load leaves
  // the sound as it was.
  ensureLoadable();
  Mixer::open();
  url_ = request.url;
  bytesLoaded_ = bytesTotal_ = 0;
  int generation = ++generation_;

  if (!isDownload(request.url)) {
    std::string path = localPath(request.url);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      failed("File not found: " + path, generation);
      return;
    }
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    loaded(std::move(bytes), generation);
    return;
  }

  loading_ = true;
  loader_ = std::make_shared<net::URLLoader>();
  loader_->dataFormat = net::URLLoaderDataFormat::BINARY;
  // The sound owns the loader, so listeners holding the sound strongly would tie the two into a
  // cycle. A listener that finds the sound gone or the generation changed does nothing.
  std::weak_ptr<Sound> weak = std::static_pointer_cast<Sound>(shared_from_this());
  loader_->addEventListener(events::ProgressEvent::PROGRESS, [weak, generation](events::ProgressEvent& e) {
    auto self = weak.lock();
    if (!self || self->generation_ != generation) return;
    self->bytesLoaded_ = e.bytesLoaded;
    self->bytesTotal_ = e.bytesTotal;
    self->dispatchEvent(std::make_shared<events::ProgressEvent>(events::ProgressEvent::PROGRESS, false, false,
                                                                e.bytesLoaded, e.bytesTotal));
  });
  loader_->addEventListener(events::Event::COMPLETE, [weak, generation](events::Event&) {
    auto self = weak.lock();
    if (!self || self->generation_ != generation || !self->loader_) return;
    // The bytes are copied out before the loader is let go, and loading_ drops before decoding, so
    // a decode failure leaves the sound open to another load.
    std::vector<std::uint8_t> bytes;
    if (auto data = self->loader_->data.as<utils::ByteArray>()) bytes = data->data;
    self->loading_ = false;
    self->loader_.reset();
    self->loaded(std::move(bytes), generation);
  });
  loader_->addEventListener(events::IOErrorEvent::IO_ERROR, [weak, generation](events::IOErrorEvent& e) {
    auto self = weak.lock();
    if (!self || self->generation_ != generation) return;
    self->loading_ = false;
    self->loader_.reset();
    self->failed(e.text, generation);
  });
  loader_->load(stream);
}

void Sound::loaded(std::vector<std::uint8_t> bytes, int generation) {
  std::string error;
  PcmPtr pcm = Mixer::decode(bytes.data(), bytes.size(), error);
  if (!pcm) {
    failed("Sound data cannot be decoded: " + error + (url_ ? " (" + *url_ + ")" : ""), generation);
    return;
  }
  bytesLoaded_ = bytesTotal_ = static_cast<double>(bytes.size());
  setPcm(std::move(pcm), bytes.data(), bytes.size());
  // Posted, because for a local file load is still running here; listeners added right after it
  // returns still get both events.
  post(generation, [](Sound& s) {
    if (s.id3_->songName || s.id3_->artist || s.id3_->album)
      s.dispatchEvent(std::make_shared<events::Event>(events::Event::ID3));
    s.dispatchEvent(std::make_shared<events::Event>(events::Event::COMPLETE));
  });
}

void Sound::failed(const std::string& text, int generation) {
  // Channels queued during the download are dropped unstarted, as there will be no data for them.
  waiting_.clear();
  post(generation, [text](Sound& s) {
    s.dispatchEvent(std::make_shared<events::IOErrorEvent>(events::IOErrorEvent::IO_ERROR, false, false, text));
  });
}

void Sound::loadCompressedDataFromByteArray(const std::shared_ptr<utils::ByteArray>& bytes, int bytesLength, bool) {
  utils::ByteArray& in = rt::deref(bytes);
  ensureLoadable();
  std::size_t at = static_cast<std::size_t>(in.get_position());
  std::size_t available = at < in.data.size() ? in.data.size() - at : 0;
  // With position 10 in an array of 100 bytes, a length of 200 is cut to 90, and so is a length of
  // 0.
  std::size_t n = bytesLength > 0 ? std::min<std::size_t>(static_cast<std::size_t>(bytesLength), available) : available;
  std::string error;
  PcmPtr pcm = Mixer::decode(in.data.data() + at, n, error);
  if (!pcm) throw rt::Error("Sound data cannot be decoded: " + error);
  // Moved only after a successful decode; an error leaves the position where it was.
  in.set_position(static_cast<int>(at + n));
  bytesLoaded_ = bytesTotal_ = static_cast<double>(n);
  setPcm(std::move(pcm), in.data.data() + at, n);
}

void Sound::loadPCMFromByteArray(const std::shared_ptr<utils::ByteArray>& bytes, int samples, const std::string& format,
                                 bool stereo, double sampleRate) {
  utils::ByteArray& in = rt::deref(bytes);
  ensureLoadable();
  bool isFloat = format == "float";
  if (!isFloat && format != "short") throw rt::Error("Unsupported sample format: " + format);
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(sampleRate >= 1000 && sampleRate <= 384000)) throw rt::Error("Unsupported sample rate: " + std::to_string(sampleRate));
  int channels = stereo ? 2 : 1;
  // A frame holds one sample per channel: stereo float takes 8 bytes, so 100 remaining bytes give
  // at most 12 frames, and the last 4 bytes stay unread.
  std::size_t frameBytes = (isFloat ? 4u : 2u) * static_cast<std::size_t>(channels);
  std::size_t at = static_cast<std::size_t>(in.get_position());
  std::size_t available = at < in.data.size() ? (in.data.size() - at) / frameBytes : 0;
  std::size_t frames = std::min<std::size_t>(samples > 0 ? static_cast<std::size_t>(samples) : 0, available);
  // The array's byte order to the machine's.
  std::vector<std::uint8_t> raw(in.data.begin() + static_cast<std::ptrdiff_t>(at),
                                in.data.begin() + static_cast<std::ptrdiff_t>(at + frames * frameBytes));
  bool machineBig = std::endian::native == std::endian::big;
  if (in.isBigEndian() != machineBig) {
    std::size_t width = isFloat ? 4 : 2;
    // Bytes are reversed within each sample, not within a frame, which would also swap left and
    // right.
    for (std::size_t i = 0; i + width <= raw.size(); i += width)
      std::reverse(raw.begin() + static_cast<std::ptrdiff_t>(i), raw.begin() + static_cast<std::ptrdiff_t>(i + width));
  }
  PcmPtr pcm = Mixer::fromSamples(raw.data(), raw.size(), isFloat, channels, static_cast<int>(sampleRate));
  in.set_position(static_cast<int>(at + frames * frameBytes));
  bytesLoaded_ = bytesTotal_ = static_cast<double>(raw.size());
  setPcm(std::move(pcm), nullptr, 0);
}

SoundChannelPtr Sound::play(double startTime, int loops, const SoundTransformPtr& transform) {
  if (closed_) throw rt::Error("Sound is closed");
  if (!pcm_ && !loading_) throw rt::Error("Sound has no data to play");
  auto channel = std::make_shared<SoundChannel>();
  if (transform) channel->set_soundTransform(transform);
  // NaN, infinite and negative times all start at 0, which keeps the cast to a frame number below
  // valid for them.
  double start = std::isfinite(startTime) && startTime > 0 ? startTime : 0;
  // Only weak references are kept, so finished channels can go; clearing the expired ones here
  // stops the list from growing with every play.
  channels_.erase(std::remove_if(channels_.begin(), channels_.end(), [](const auto& w) { return w.expired(); }),
                  channels_.end());
  channels_.push_back(channel);
  if (!pcm_) {
    // The start stays in milliseconds and is turned into a frame by setPcm once the data is there.
    waiting_.push_back({channel, {start, loops}});
    return channel;
  }
  if (!channel->nmeStart(pcm_, static_cast<std::size_t>(start * Mixer::frequency() / 1000.0), loops)) return nullptr;
  return channel;
}

void Sound::close() {
  if (closed_) return;
  closed_ = true;
  // Raised before the loader is closed, so whatever events that causes, and jobs already posted,
  // find a stale generation.
  ++generation_;
  if (loader_) loader_->close();
  loader_.reset();
  loading_ = false;
  for (auto& [channel, at] : waiting_) channel->stop();
  waiting_.clear();
  // Channels that were waiting are in this list too; a second stop on them does nothing.
  for (const auto& weak : channels_)
    if (auto channel = weak.lock()) channel->stop();
  channels_.clear();
  pcm_.reset();
}

QN_REGISTER_CLASS(Sound, "nme.media.Sound", events::EventDispatcher) {
  c.threadRule(rt::ThreadRule::MainOnly);
  // By name, a sound given a request starts loading it.
  c.ctorFn(
      [](rt::DynamicArgs a) -> std::shared_ptr<rt::Object> {
        auto sound = std::make_shared<Sound>();
        auto at = [&](std::size_t i) -> const rt::Dynamic& { return rt::arg(a, i); };
        // A null request gives an empty sound, to be loaded later through one of its load methods.
        if (auto request = rt::Conv<net::URLRequestPtr>::from(at(0)))
          sound->load(request, rt::Conv<std::shared_ptr<SoundLoaderContext>>::from(at(1)));
        return sound;
      },
      4);
  c.prop("bytesLoaded", &Sound::get_bytesLoaded);
  c.prop("bytesTotal", &Sound::get_bytesTotal);
  c.prop("id3", &Sound::get_id3);
  c.prop("isBuffering", &Sound::get_isBuffering);
  c.prop("length", &Sound::get_length);
  c.prop("url", &Sound::get_url);
  c.method("load", &Sound::load);
  c.method("loadCompressedDataFromByteArray", &Sound::loadCompressedDataFromByteArray);
  // Bound by hand to fill in defaults: a null format, stereo flag or rate becomes "float", true or
  // 44100.
  c.methodFn("loadPCMFromByteArray", 5, [](rt::Object* o, rt::DynamicArgs a) {
    auto at = [&](std::size_t i) -> const rt::Dynamic& { return rt::arg(a, i); };
    static_cast<Sound*>(o)->loadPCMFromByteArray(
        rt::Conv<std::shared_ptr<utils::ByteArray>>::from(at(0)), rt::Conv<int>::from(at(1)),
        at(2).isNull() ? std::string("float") : rt::Conv<std::string>::from(at(2)),
        at(3).isNull() ? true : rt::Conv<bool>::from(at(3)), at(4).isNull() ? 44100.0 : rt::Conv<double>::from(at(4)));
    return rt::Dynamic();
  });
  c.method("play", &Sound::play);
  c.method("close", &Sound::close);
}

}  // namespace nme::media
