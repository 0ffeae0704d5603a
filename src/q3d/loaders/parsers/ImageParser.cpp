/*
 * Recognises image data and turns it into a texture asset, decoding through a display loader where
 * needed. proceedParsing is called repeatedly: the first call finishes bitmaps and ATF data at
 * once or starts a decode, and later calls report whether the decode has ended. The loader's
 * events meet those calls only through _doneParsing and _decodeError. The header readers at the
 * top find an image's sides from its bytes, so that an oversized one is refused before decoding.
 */
#include "q3d/loaders/parsers/ImageParser.h"

#include <algorithm>
#include <cctype>

#include "nme/display/Bitmap.h"
#include "nme/events/IOErrorEvent.h"
#include "q3d/events/Asset3DEvent.h"
#include "q3d/library/assets/BitmapDataAsset.h"
#include "q3d/loaders/misc/BoundListener.h"
#include "q3d/textures/ATFTexture.h"
#include "q3d/textures/BitmapTexture.h"
#include "q3d/tools/utils/TextureUtils.h"
#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::loaders::parsers {

namespace {

// Bytes are combined by hand, so neither alignment nor the machine's byte order matters: 01 02
// gives 258 here and 513 in le16. Callers check the length beforehand.
unsigned be16(const std::uint8_t* p) { return unsigned(p[0]) << 8 | p[1]; }
unsigned le16(const std::uint8_t* p) { return unsigned(p[1]) << 8 | p[0]; }
std::uint32_t be32(const std::uint8_t* p) { return std::uint32_t(be16(p)) << 16 | be16(p + 2); }
std::uint32_t le32(const std::uint8_t* p) { return std::uint32_t(le16(p + 2)) << 16 | le16(p); }

// Walks the JPEG segments from just after the two-byte start mark until a frame header gives the
// sides. The loop condition guarantees that a marker and its length field can be read.
std::optional<ImageHeaderSize> jpegSize(const std::uint8_t* d, std::size_t n) {
  std::size_t i = 2;
  while (i + 4 <= n) {
    if (d[i] != 0xFF) return std::nullopt;
    std::uint8_t marker = d[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    // These markers stand alone, with no length field to skip by.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    std::size_t len = be16(d + i + 2);
    // C4, C8 and CC lie within the frame-header range but do not start a frame.
    bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      if (i + 9 > n) return std::nullopt;
      // After marker, length and one precision byte comes the height at i + 5, then the width at i
      // + 7, hence the swapped order and the need for nine bytes.
      return ImageHeaderSize{be16(d + i + 7), be16(d + i + 5)};
    }
    // The length counts its own two bytes, so less than 2 is malformed. A segment at 2 with length
    // 16 puts the next marker at 20.
    if (len < 2) return std::nullopt;
    i += 2 + len;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImageHeaderSize> readImageHeaderSize(const std::uint8_t* d, std::size_t n) {
  if (n >= 24 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') return ImageHeaderSize{be32(d + 16), be32(d + 20)};
  if (n >= 10 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F') return ImageHeaderSize{le16(d + 6), le16(d + 8)};
  if (n >= 26 && d[0] == 'B' && d[1] == 'M') {
    std::uint32_t headerSize = le32(d + 14);
    // A 12-byte BMP info header stores its sides in 16 bits, the longer ones in 32.
    if (headerSize == 12) return ImageHeaderSize{le16(d + 18), le16(d + 20)};
    // A negative height marks rows stored top to bottom; its size is what counts. The wider type
    // lets even -2147483648 be negated.
    long long h = static_cast<std::int32_t>(le32(d + 22));
    return ImageHeaderSize{static_cast<std::int32_t>(le32(d + 18)), h < 0 ? -h : h};
  }
  if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8) return jpegSize(d, n);
  return std::nullopt;
}

ImageParser::ImageParser() : ParserBase("binary") {}

ImageParser::~ImageParser() { detachLoader(); }

bool ImageParser::supportsType(const std::string& extension) {
  std::string e = extension;
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return e == "jpg" || e == "jpeg" || e == "png" || e == "gif" || e == "bmp" || e == "atf";
}

bool ImageParser::supportsData(const rt::Dynamic& data) {
  if (data.as<nme::display::Bitmap>() || data.as<nme::display::BitmapData>()) return true;
  auto ba = data.as<nme::utils::ByteArray>();
  if (!ba) return false;
  // Every read below is guarded by the length, so short data is refused
  // rather than read past its end.
  int length = ba->get_length();
  if (length < 2) return false;
  ba->set_position(0);
  // Read unsigned, because FF D8 as a signed short would be negative and never equal 0xFFD8.
  if (ba->readUnsignedShort() == 0xFFD8) return true;
  ba->set_position(0);
  if (ba->readShort() == 0x424D) return true;
  if (length < 3) return false;
  if (length >= 4) {
    ba->set_position(1);
    if (ba->readUTFBytes(3) == "PNG") return true;
  }
  ba->set_position(0);
  if (ba->readUTFBytes(3) == "GIF") {
    // Continues after the three letters: 0x3839 and 0x61 are the characters "89a".
    if (length >= 6 && ba->readShort() == 0x3839 && ba->readUnsignedByte() == 0x61) return true;
    return false;
  }
  ba->set_position(0);
  return ba->readUTFBytes(3) == "ATF";
}

bool ImageParser::proceedParsing() {
  // Bitmaps handed over directly carry no encoded bytes, so they are dealt with before
  // getByteData.
  if (auto bitmap = _data.as<nme::display::Bitmap>()) {
    finalizeAsset(std::make_shared<textures::BitmapTexture>(bitmap->get_bitmapData()), _fileName);
    return PARSING_DONE;
  }
  if (auto bitmapData = _data.as<nme::display::BitmapData>()) {
    finalizeAsset(std::make_shared<textures::BitmapTexture>(bitmapData), _fileName);
    return PARSING_DONE;
  }
  _byteData = getByteData();
  if (_startedParsing) {
    // onLoadError only stores its message. Throwing it here makes the failure surface inside a
    // parsing call and not inside the loader's event.
    if (_decodeError) throw rt::Error(*_decodeError);
    return _doneParsing;
  }
  nme::utils::ByteArray& bytes = rt::deref(_byteData);
  bytes.set_position(0);
  std::string signature = bytes.readUTFBytes(3);
  bytes.set_position(0);
  if (signature == "ATF") {
    finalizeAsset(std::make_shared<textures::ATFTexture>(_byteData), _fileName);
    return PARSING_DONE;
  }
  // Set before the decode starts, so that later calls wait for its result and do not start a
  // second one.
  _startedParsing = true;
  auto size = readImageHeaderSize(bytes.data.data(), bytes.data.size());
  int maxSide = tools::utils::TextureUtils::MAX_SIZE;
  if (size && (size->width > maxSide || size->height > maxSide)) {
    // Too large for any texture: the substitute follows without the image
    // ever being decoded.
    finalizeBitmap(nullptr, false);
    return _doneParsing;
  }
  _loader = std::make_shared<nme::display::Loader>();
  auto info = _loader->get_contentLoaderInfo();
  info->addEventListener("complete", misc::boundListener(_completeListener, this, &ImageParser::onLoadComplete));
  info->addEventListener(nme::events::IOErrorEvent::IO_ERROR,
                         misc::boundListener(_errorListener, this, &ImageParser::onLoadError));
  bytes.set_position(0);
  _loader->loadBytes(_byteData);
  // The field is returned instead of a constant, so a decode that ends within loadBytes already
  // counts as done.
  return _doneParsing;
}

void ImageParser::detachLoader() {
  if (!_loader) return;
  auto info = _loader->get_contentLoaderInfo();
  // _loader can also be set by name, before any listener was made, so each slot is checked.
  if (!_completeListener.isNull()) info->removeEventListener("complete", _completeListener);
  if (!_errorListener.isNull()) info->removeEventListener(nme::events::IOErrorEvent::IO_ERROR, _errorListener);
}

void ImageParser::onLoadComplete(nme::events::Event&) {
  // The content is fetched before detaching and must be a bitmap; anything else raises an invalid
  // cast.
  auto bitmap = std::dynamic_pointer_cast<nme::display::Bitmap>(rt::deref(_loader).get_content());
  if (!bitmap) rt::throwInvalidCast();
  detachLoader();
  finalizeBitmap(bitmap->get_bitmapData(), true);
}

void ImageParser::onLoadError(nme::events::Event& event) {
  detachLoader();
  auto* error = dynamic_cast<nme::events::ErrorEvent*>(&event);
  _decodeError = error && !error->text.empty() ? error->text : std::string("Cannot decode image");
}

// Ends both the decoded and the refused path with exactly one texture. A refused image, null if it
// was never decoded, is announced first, under the file name or the text "null".
void ImageParser::finalizeBitmap(nme::display::BitmapDataPtr image, bool decoded) {
  if (!decoded || !tools::utils::TextureUtils::isBitmapDataValid(image)) {
    auto refused = std::make_shared<library::assets::BitmapDataAsset>(image);
    refused->set_name(_fileName.value_or("null"));
    dispatchEvent(std::make_shared<events::Asset3DEvent>(events::Asset3DEvent::TEXTURE_SIZE_ERROR, refused));
    image = std::make_shared<nme::display::BitmapData>(8, 8, false, 0);
    // Pixels whose x and y differ in parity turn white: (0,0) stays black, (0,1) becomes white.
    for (int x = 0; x < 8; ++x)
      for (int y = 0; y < 8; ++y)
        if ((x & 1) != (y & 1)) image->setPixel(x, y, 0xFFFFFF);
  }
  finalizeAsset(std::make_shared<textures::BitmapTexture>(image), _fileName);
  // Set last, so that done is reported only after the texture has been handed over.
  _doneParsing = true;
}

QN_REGISTER_CLASS(ImageParser, "q3d.loaders.parsers.ImageParser", ParserBase) {
  using T = ImageParser;
  c.ctor<>();
  c.staticMethod("supportsType", &T::supportsType);
  c.staticMethod("supportsData", &T::supportsData);
  c.field("_byteData", &T::_byteData);
  c.field("_startedParsing", &T::_startedParsing);
  c.field("_doneParsing", &T::_doneParsing);
  c.field("_loader", &T::_loader);
  // The handler takes a reference, so this wrapper unpacks the event pointer from the argument
  // list first.
  c.methodFn("onLoadComplete", 1, [](rt::Object* o, rt::DynamicArgs args) {
    static_cast<T*>(o)->onLoadComplete(rt::deref(rt::argAt<nme::events::EventPtr>(args, 0)));
    return rt::Dynamic();
  });
}

}  // namespace q3d::loaders::parsers
