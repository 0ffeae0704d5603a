#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "nme/events/EventDispatcher.h"
#include "nme/media/ID3Info.h"
#include "nme/media/Mixer.h"
#include "nme/media/SoundChannel.h"
#include "nme/media/SoundLoaderContext.h"
#include "nme/media/SoundTransform.h"
#include "nme/net/URLRequest.h"

namespace nme::net {
class URLLoader;
}
namespace nme::utils {
class ByteArray;
}

namespace nme::media {

// A sound: loaded from a URL (http and https through the URL loader, any
// other address is a local file path, with or without "file://") or from
// bytes, decoded whole (WAV, OGG, MP3, FLAC), then played any number of
// times at once through channels.
//
// A load opens the sound output and raises its error when there is none.
// A local file is read and decoded at once, so play works straight after;
// a download plays once it has arrived. Either way "id3" (when the file has
// tags), then "complete" follow on the main thread, or "ioError" with the
// reason when the file cannot be read or decoded.
//
// forceMusic and the engine name are accepted and have no effect: every
// sound is decoded into memory and mixed on the one output.
class Sound : public events::EventDispatcher {
  QN_OBJECT(Sound)
 public:
  Sound();
  ~Sound() override;

  double get_bytesLoaded() const { return bytesLoaded_; }
  double get_bytesTotal() const { return bytesTotal_; }
  std::shared_ptr<ID3Info> get_id3() const { return id3_; }
  bool get_isBuffering() const;
  // Milliseconds of the decoded sound; 0 until it is loaded.
  double get_length() const;
  std::optional<std::string> get_url() const { return url_; }

  void load(const net::URLRequestPtr& stream, const std::shared_ptr<SoundLoaderContext>& context = nullptr,
            bool forceMusic = false, const std::optional<std::string>& engine = std::nullopt);
  // bytesLength bytes (all that are left when 0 or more) from the array's
  // position, which moves past them; raises an error for data it cannot
  // decode.
  void loadCompressedDataFromByteArray(const std::shared_ptr<utils::ByteArray>& bytes, int bytesLength,
                                       bool forceMusic = false);
  // `samples` sample frames of raw samples from the array's position:
  // "float" (32-bit) or "short" (16-bit), in the array's byte order, one or
  // two channels, at sampleRate.
  void loadPCMFromByteArray(const std::shared_ptr<utils::ByteArray>& bytes, int samples,
                            const std::string& format = "float", bool stereo = true, double sampleRate = 44100);

  // Plays from startTime (milliseconds), then loops more times from there.
  // Null when the output has no free channel. Raises an error when the
  // sound is closed or holds nothing and loads nothing.
  SoundChannelPtr play(double startTime = 0, int loops = 0, const SoundTransformPtr& transform = nullptr);
  // Stops its channels and any load, and lets its data go. Again: nothing.
  void close();

 private:
  void ensureLoadable() const;
  void setPcm(PcmPtr pcm, const std::uint8_t* encoded, std::size_t size);
  void loaded(std::vector<std::uint8_t> bytes, int generation);
  void failed(const std::string& text, int generation);
  void post(int generation, std::function<void(Sound&)> job);

  PcmPtr pcm_;
  std::shared_ptr<ID3Info> id3_;
  std::optional<std::string> url_;
  double bytesLoaded_ = 0;
  double bytesTotal_ = 0;
  bool loading_ = false;
  bool closed_ = false;
  int generation_ = 0;
  std::shared_ptr<net::URLLoader> loader_;
  // Channels asked for while the data was still on its way.
  std::vector<std::pair<SoundChannelPtr, std::pair<double, int>>> waiting_;
  std::vector<std::weak_ptr<SoundChannel>> channels_;
};

using SoundPtr = std::shared_ptr<Sound>;

}  // namespace nme::media
