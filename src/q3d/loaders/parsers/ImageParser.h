#pragma once

#include <optional>
#include <string>

#include "nme/display/Loader.h"
#include "q3d/loaders/parsers/ParserBase.h"

namespace q3d::loaders::parsers {

// Turns one image into one texture asset: a BitmapTexture for JPEG, PNG,
// GIF and BMP data (decoded by nme.display.Loader) or for a bitmap handed
// over directly, an ATFTexture for ATF data. An image a texture cannot take
// is announced by "textureSizeError" and replaced by an 8 x 8 checkerboard.
//
// An image whose header already declares a side above the largest texture
// is never decoded: the event then carries an asset without a bitmap. Data
// the decoder cannot read fails the parse with the decoder's message.
class ImageParser : public ParserBase {
  QN_OBJECT(ImageParser)
 public:
  ImageParser();
  ~ImageParser() override;

  static bool supportsType(const std::string& extension);
  // Reads at most the first six bytes and never past the end of the data.
  static bool supportsData(const rt::Dynamic& data);

  bool proceedParsing() override;
  void onLoadComplete(nme::events::Event& event);

  nme::utils::ByteArrayPtr _byteData;
  bool _startedParsing = false;
  bool _doneParsing = false;
  std::shared_ptr<nme::display::Loader> _loader;

 private:
  void onLoadError(nme::events::Event& event);
  void detachLoader();
  void finalizeBitmap(nme::display::BitmapDataPtr image, bool decoded);

  rt::Dynamic _completeListener;
  rt::Dynamic _errorListener;
  std::optional<std::string> _decodeError;
};

// The sides an image's header declares (PNG, JPEG, GIF, BMP), read without
// decoding; nullopt when the header holds none.
struct ImageHeaderSize {
  long long width;
  long long height;
};
std::optional<ImageHeaderSize> readImageHeaderSize(const std::uint8_t* data, std::size_t size);

}  // namespace q3d::loaders::parsers
