#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

typedef struct _cairo_font_face cairo_font_face_t;
struct FT_FaceRec_;

namespace nme::backend::text {

class Face;

// A font as the text system knows it: the name that formats use, and its style.
struct FontDescription {
  std::string name;
  bool bold = false;
  bool italic = false;
  bool device = false;  // found through the system's fonts, not registered
};

// One face at one pixel size, with the style it lacks drawn synthetically.
// Safe to use from several threads: measuring locks the face.
class SizedFont {
 public:
  SizedFont(std::shared_ptr<Face> face, double size, bool syntheticBold, bool syntheticItalic);
  ~SizedFont();
  SizedFont(const SizedFont&) = delete;
  SizedFont& operator=(const SizedFont&) = delete;

  double size() const { return size_; }
  // Rounded to whole pixels so that lines and baselines fall on pixels.
  double ascent() const { return ascent_; }
  double descent() const { return descent_; }
  bool syntheticBold() const { return syntheticBold_; }
  // The face's family and style names ("" without a face).
  std::string family() const;
  std::string style() const;
  bool syntheticItalic() const { return syntheticItalic_; }

  // Advance of each character in pixels (glyph ids in `glyphs` when given).
  void measure(const char32_t* chars, std::size_t n, float* advances, std::uint32_t* glyphs = nullptr);
  void glyphIndices(const char32_t* chars, std::size_t n, std::uint32_t* glyphs);
  // Kerning adjustment between two glyphs, in pixels.
  float kerning(std::uint32_t left, std::uint32_t right);

  // The face for cairo, with this font's synthetic styles; owned by the font.
  cairo_font_face_t* cairoFace();

 private:
  float advanceLocked(char32_t c, std::uint32_t& glyph);
  void holdHintedGlyphs(FT_FaceRec_* ft);

  std::shared_ptr<Face> face_;
  double size_;
  bool syntheticBold_, syntheticItalic_;
  double ascent_ = 0, descent_ = 0;
  float boldExtra_ = 0;
  void* ftSize_ = nullptr;  // FT_Size of this size on the face's metrics face
  struct Glyph {
    std::uint32_t index = 0;
    float advance = -1;  // < 0: not measured yet
  };
  std::vector<Glyph> low_;  // characters below LOW_LIMIT
  std::unordered_map<char32_t, Glyph> high_;
  static constexpr char32_t LOW_LIMIT = 0x800;
};

// The process-wide set of fonts: registered font data and the system's
// fonts through fontconfig. Device names "_sans", "_serif" and
// "_typewriter" are DejaVu Sans, DejaVu Serif and DejaVu Sans Mono; a name
// that is found nowhere falls back to DejaVu Sans with one warning.
class FontRegistry {
 public:
  static FontRegistry& instance();
  FontRegistry(const FontRegistry&) = delete;
  FontRegistry& operator=(const FontRegistry&) = delete;

  static constexpr const char* FALLBACK_FAMILY = "DejaVu Sans";

  // The font for a format's name and style at a pixel size (never null).
  std::shared_ptr<SizedFont> font(const std::string& name, bool bold, bool italic, double size);

  // Registers font data. It is known by `name` when given, else by the
  // face's own ("Family" or "Family Style"), and by the face's style unless
  // `style` says otherwise; registering the same name and style again
  // replaces the data. Throws when the data is no font.
  struct Style {
    bool bold = false, italic = false;
  };
  FontDescription registerData(std::vector<std::uint8_t> bytes, const std::string& name = std::string(),
                               std::optional<Style> style = std::nullopt);
  FontDescription registerFile(const std::string& path, const std::string& name = std::string(),
                               std::optional<Style> style = std::nullopt);
  // Removes the registered font of that name and style (any style when
  // none is given); false when there was none.
  bool unregister(const std::string& name, std::optional<Style> style = std::nullopt);

  std::vector<FontDescription> registeredFonts() const;
  std::vector<FontDescription> deviceFonts() const;
  // Changes whenever the set of registered fonts changes, so that cached
  // layouts can tell they are stale.
  std::uint64_t generation() const;

  // The family a device name stands for, or empty for other names.
  static std::string_view deviceFamily(std::string_view name);

 private:
  FontRegistry();
  struct Resolved {
    std::shared_ptr<Face> face;
    bool syntheticBold = false;
    bool syntheticItalic = false;
  };
  Resolved resolveLocked(const std::string& name, bool bold, bool italic);
  std::shared_ptr<Face> systemFaceLocked(const std::string& family, bool bold, bool italic, bool exactFamily);
  FontDescription addLocked(std::shared_ptr<Face> face, const std::string& name, std::optional<Style> style);

  mutable std::mutex mutex_;
  std::uint64_t generation_ = 1;
  std::vector<std::pair<FontDescription, std::shared_ptr<Face>>> registered_;
  std::unordered_map<std::string, std::shared_ptr<Face>> systemFaces_;  // by file and index
  std::unordered_map<std::string, Resolved> resolved_;                  // by name and style
  std::unordered_map<std::string, std::shared_ptr<SizedFont>> sized_;  // by name, style and size
  std::unordered_map<std::string, bool> warned_;
};

}  // namespace nme::backend::text
