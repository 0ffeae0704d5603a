/*
 * Finds the font for a name, style and size, and measures its glyphs. FontRegistry::font looks in
 * its cache, then resolveLocked tries registered faces, system fonts through fontconfig and a
 * fallback; the resulting Face is wrapped in a SizedFont, which caches advances and glyph indices.
 * SizedFonts of one Face share its FT_Face and take its mutex to use it, while cairo draws from a
 * separate FT_Face opened from the same source. The registry's own mutex guards its maps, and
 * functions ending in Locked expect the caller to hold the mutex concerned. Registering or
 * unregistering clears the resolved and sized caches and raises the generation, by which
 * FormatTable notices the change.
 */
#include "nme/backend/text/FontRegistry.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "rt/Error.h"
#include "rt/Trace.h"
#include "rt/StringTools.h"

namespace nme::backend::text {

// Face, which the header declares, holds the next two: they stand outside
// the anonymous namespace, as it does.

// Where a face's bytes come from; a second FT_Face is opened from it for cairo.
struct FaceSource {
  // Used when `data` is null. The file is opened again when cairo first needs a face, so it has to
  // stay in place after registration.
  std::string path;
  // Shared between the measuring face and the cairo faces. FreeType reads from this buffer without
  // copying it, so it must outlive every FT_Face opened on it.
  std::shared_ptr<const std::vector<std::uint8_t>> data;
  // Which face to take from a file that holds several, such as a font collection.
  long index = 0;
};

// An FT_Library with one face of its own. Faces of one library must not be
// used from two threads at once; giving each face its library keeps the
// measuring face and cairo's drawing face independent.
struct FtHandle {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;

  // Failure is reported by a null `face`, not by an exception, so callers test it before use. The
  // source's bytes must outlive the handle.
  explicit FtHandle(const FaceSource& src) {
    if (FT_Init_FreeType(&lib) != 0) {
      lib = nullptr;
      return;
    }
    FT_Error err = src.data ? FT_New_Memory_Face(lib, src.data->data(), static_cast<FT_Long>(src.data->size()),
                                                 src.index, &face)
                            : FT_New_Face(lib, src.path.c_str(), src.index, &face);
    if (err != 0) face = nullptr;
  }
  ~FtHandle() {
    // The face goes first: closing the library would also free its faces and leave this pointer
    // dangling.
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }
  FtHandle(const FtHandle&) = delete;
  FtHandle& operator=(const FtHandle&) = delete;
};

namespace {

bool sameName(std::string_view a, std::string_view b) { return rt::StringTools::toLowerCase(a) == rt::StringTools::toLowerCase(b); }

// Whether the name, in any case, is one of the names.
template <std::size_t N>
bool isOneOf(std::string_view name, const char* const (&names)[N]) {
  std::string s = rt::StringTools::toLowerCase(name);
  for (const char* n : names)
    if (s == n) return true;
  return false;
}

// Names that fontconfig resolves to a family of another name.
bool isGenericFamily(std::string_view name) {
  static const char* const generic[] = {"sans-serif", "sans", "serif", "monospace", "mono", "system-ui"};
  return isOneOf(name, generic);
}

bool isRegularStyle(std::string_view style) {
  static const char* const plain[] = {"regular", "book", "normal", "roman", "plain", ""};
  return isOneOf(style, plain);
}

// Keeps the bytes of a memory face alive as long as cairo uses the face.
struct CairoHolder {
  // Declared before `ft`, which is opened from this copy. Members are destroyed in reverse order,
  // so the bytes outlast the FT_Face.
  FaceSource source;
  FtHandle ft;
  explicit CairoHolder(FaceSource s) : source(std::move(s)), ft(source) {}
};

// Cairo tells user data apart by the address of the key; its content plays no part.
const cairo_user_data_key_t holderKey{};

}  // namespace

// One opened font file or memory font, shared by the SizedFonts made from it. It holds the FT_Face
// used for measuring and up to four cairo faces, one for each mix of synthetic bold and oblique,
// made on demand.
class Face {
 public:
  // Null when FreeType cannot open the source. The constructor is private, so a Face obtained here
  // has a usable FT_Face.
  static std::shared_ptr<Face> open(FaceSource src) {
    auto f = std::shared_ptr<Face>(new Face(std::move(src)));
    if (!f->ft_.face) return nullptr;
    return f;
  }
  ~Face() {
    // Gives up this object's reference only. Cairo may still hold the font face, and its
    // CairoHolder lives until the last reference goes.
    for (cairo_font_face_t* c : cairo_)
      if (c) cairo_font_face_destroy(c);
  }

  FT_Face ft() const { return ft_.face; }
  const std::string& family() const { return family_; }
  const std::string& style() const { return style_; }
  bool bold() const { return bold_; }
  bool italic() const { return italic_; }
  // The name a face gets when registered without one: family "Foo" with style "Book" gives "Foo",
  // with style "Oblique" it gives "Foo Oblique".
  std::string ownName() const { return isRegularStyle(style_) ? family_ : family_ + " " + style_; }

  // Guards the FT_Face, whose active size and glyph slot are shared by the SizedFonts of this
  // face, and the cairo_ slots.
  std::mutex mutex;

  // Returns a face that stays owned by this object; a caller that keeps it longer must take its
  // own cairo reference. Null on failure, and as the slot then stays empty, the next call tries
  // again.
  cairo_font_face_t* cairoFace(bool synthBold, bool synthItalic) {
    std::lock_guard lock(mutex);
    // Bold counts 1 and oblique 2, so plain is slot 0 and both together slot 3.
    cairo_font_face_t*& slot = cairo_[(synthBold ? 1 : 0) | (synthItalic ? 2 : 0)];
    if (slot) return slot;
    // Each slot opens its own FT_Face, apart from the measuring one, so cairo can change size and
    // load glyphs without holding this mutex.
    auto* holder = new CairoHolder(source_);
    if (!holder->ft.face) {
      delete holder;
      return nullptr;
    }
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(holder->ft.face, 0);
    // On success cairo owns the holder and deletes it with the font face. On failure the callback
    // is not attached, so both are released by hand, the cairo face first because it refers to the
    // holder's FT_Face.
    if (cairo_font_face_set_user_data(cf, &holderKey, holder, [](void* p) { delete static_cast<CairoHolder*>(p); }) !=
        CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(cf);
      delete holder;
      return nullptr;
    }
    unsigned synth = (synthBold ? CAIRO_FT_SYNTHESIZE_BOLD : 0) | (synthItalic ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
    if (synth) cairo_ft_font_face_set_synthesize(cf, synth);
    slot = cf;
    return slot;
  }

 private:
  // source_ is declared before ft_, so it is already built when ft_ opens from it, and is
  // destroyed after it.
  explicit Face(FaceSource src) : source_(std::move(src)), ft_(source_) {
    if (!ft_.face) return;
    family_ = ft_.face->family_name ? ft_.face->family_name : "";
    style_ = ft_.face->style_name ? ft_.face->style_name : "";
    bold_ = (ft_.face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    italic_ = (ft_.face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  }

  FaceSource source_;
  FtHandle ft_;
  std::string family_, style_;
  bool bold_ = false, italic_ = false;
  cairo_font_face_t* cairo_[4] = {nullptr, nullptr, nullptr, nullptr};
};

// ---------------------------------------------------------------- SizedFont

SizedFont::SizedFont(std::shared_ptr<Face> face, double size, bool syntheticBold, bool syntheticItalic)
    : face_(std::move(face)), size_(size), syntheticBold_(syntheticBold), syntheticItalic_(syntheticItalic),
      low_(LOW_LIMIT) {
  // The extra advance for emboldened strokes, in whole pixels: size 11 gives round(0.46) = 0, size
  // 12 gives 1, size 36 gives 2.
  if (syntheticBold_) boldExtra_ = static_cast<float>(std::round(size_ / 24.0));
  // Without a face the font still has a usable line box: size 12 gives an ascent of 10 and a
  // descent of 2.
  if (!face_) {
    ascent_ = std::round(size_ * 0.8);
    descent_ = std::round(size_ * 0.2);
    return;
  }
  std::lock_guard lock(face_->mutex);
  FT_Face ft = face_->ft();
  FT_Size s = nullptr;
  // Each SizedFont has its own FT_Size on the shared face. Another one may have been activated in
  // the meantime, so methods that depend on the size activate theirs again under the lock.
  if (FT_New_Size(ft, &s) == 0) {
    ftSize_ = s;
    FT_Activate_Size(s);
    if (FT_IS_SCALABLE(ft)) {
      // The size is in 1/64 points, and at 72 dpi a point is a pixel: 12 becomes 768.
      FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(size_ * 64)), 72, 72);
    } else {
      // A bitmap font cannot be scaled, so its first strike is taken whatever size was asked for.
      FT_Select_Size(ft, 0);
    }
  }
  // Scalable fonts give these metrics in design units, with the descender negative below the
  // baseline. At size 12 and 2048 units per em, 1901 and -483 give an ascent of 11 and a descent
  // of 3.
  if (FT_IS_SCALABLE(ft) && ft->units_per_EM > 0) {
    double scale = size_ / ft->units_per_EM;
    ascent_ = std::round(ft->ascender * scale);
    descent_ = std::round(-ft->descender * scale);
  } else if (ft->size) {
    ascent_ = ft->size->metrics.ascender / 64.0;
    descent_ = -ft->size->metrics.descender / 64.0;
  }
  // Some fonts carry no usable vertical metrics; lines would have no height without this.
  if (ascent_ + descent_ <= 0) {
    ascent_ = std::round(size_ * 0.8);
    descent_ = std::round(size_ * 0.2);
  }
  // Runs last, as it needs the size activated above and only enlarges the ascent and descent
  // already set. The face's mutex is still held.
  if (ftSize_ && FT_IS_SCALABLE(ft)) holdHintedGlyphs(ft);
}

// The painter hints glyphs lightly (cairo's slight hinting, which moves
// edges up and down to whole pixels): a thin stroke near the font's
// descender, such as the underscore, may then fall a pixel below the
// rounded descent, on the next line's first row. The line box grows to
// what the printable ASCII glyphs take as drawn.
void SizedFont::holdHintedGlyphs(FT_FaceRec_* ft) {
  // Covers '!' to '~'; the space draws nothing. Glyphs the font lacks or cannot load are passed
  // over.
  for (char32_t c = 0x21; c < 0x7F; ++c) {
    FT_UInt index = FT_Get_Char_Index(ft, c);
    if (index == 0 || FT_Load_Glyph(ft, index, FT_LOAD_TARGET_LIGHT) != 0) continue;
    if (ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    FT_BBox box;
    FT_Outline_Get_CBox(&ft->glyph->outline, &box);
    // The box is in 1/64 pixels and is rounded outwards: a yMin of -195 reaches 3.05 pixels down,
    // so a descent of 3 grows to 4.
    ascent_ = std::max(ascent_, std::ceil(box.yMax / 64.0));
    descent_ = std::max(descent_, std::ceil(-box.yMin / 64.0));
  }
}

SizedFont::~SizedFont() {
  // Freeing a size changes the shared FT_Face, hence the lock. face_ is released after this body,
  // so the FT_Face is still open here.
  if (ftSize_ && face_) {
    std::lock_guard lock(face_->mutex);
    FT_Done_Size(static_cast<FT_Size>(ftSize_));
  }
}

// Looks a character up in the cache and measures it on first use. Low characters sit in a flat
// array, the rest in high_. When there is a face, the caller holds its mutex.
float SizedFont::advanceLocked(char32_t c, std::uint32_t& glyph) {
  Glyph* g;
  if (c < LOW_LIMIT) {
    g = &low_[c];
  } else {
    g = &high_[c];
  }
  // A negative advance marks an entry that has not been measured.
  if (g->advance < 0) {
    if (!face_ || !ftSize_) {
      // With no face or no size, characters get glyph 0 and 0.6 of the size: 7 pixels at size 12.
      g->index = 0;
      g->advance = static_cast<float>(std::round(size_ * 0.6));
    } else {
      FT_Face ft = face_->ft();
      FT_Activate_Size(static_cast<FT_Size>(ftSize_));
      g->index = FT_Get_Char_Index(ft, c);
      FT_Fixed adv = 0;
      // The advance comes in 1/65536 pixels: 473000 is 7.22, rounded to 7, and a synthetic bold at
      // size 12 makes it 8. If the call fails, only the bold extra remains.
      if (FT_Get_Advance(ft, g->index, FT_LOAD_NO_HINTING, &adv) != 0) adv = 0;
      // Whole-pixel advances keep columns of monospaced text aligned.
      g->advance = static_cast<float>(std::round(adv / 65536.0)) + boldExtra_;
    }
  }
  glyph = g->index;
  return g->advance;
}

void SizedFont::measure(const char32_t* chars, std::size_t n, float* advances, std::uint32_t* glyphs) {
  // Locks once for the whole run instead of once per character; advanceLocked does not lock by
  // itself.
  std::unique_lock<std::mutex> lock;
  if (face_) lock = std::unique_lock(face_->mutex);
  std::uint32_t gid;
  for (std::size_t i = 0; i < n; ++i) {
    advances[i] = advanceLocked(chars[i], gid);
    // `glyphs` may be null when only the widths are wanted.
    if (glyphs) glyphs[i] = gid;
  }
}

void SizedFont::glyphIndices(const char32_t* chars, std::size_t n, std::uint32_t* glyphs) {
  std::unique_lock<std::mutex> lock;
  if (face_) lock = std::unique_lock(face_->mutex);
  // Measures as a side effect, so a later measure of the same characters comes from the cache.
  for (std::size_t i = 0; i < n; ++i) advanceLocked(chars[i], glyphs[i]);
}

// Takes glyph indices, as measure returns them, not characters. The result is added between the
// two and is negative when they move closer.
float SizedFont::kerning(std::uint32_t left, std::uint32_t right) {
  if (!face_ || !ftSize_) return 0;
  std::lock_guard lock(face_->mutex);
  FT_Face ft = face_->ft();
  if (!FT_HAS_KERNING(ft)) return 0;
  FT_Activate_Size(static_cast<FT_Size>(ftSize_));
  FT_Vector d{0, 0};
  if (FT_Get_Kerning(ft, left, right, FT_KERNING_UNFITTED, &d) != 0) return 0;
  // From 1/64 pixels to whole ones, in keeping with the advances: -45 gives -1, while -20 rounds
  // to 0.
  return static_cast<float>(std::round(d.x / 64.0));
}

std::string SizedFont::family() const { return face_ ? face_->family() : std::string(); }
std::string SizedFont::style() const { return face_ ? face_->style() : std::string(); }

cairo_font_face_t* SizedFont::cairoFace() {
  return face_ ? face_->cairoFace(syntheticBold_, syntheticItalic_) : nullptr;
}

// ------------------------------------------------------------- FontRegistry

FontRegistry& FontRegistry::instance() {
  // As it is never destroyed, destructors that run at program exit can still reach it.
  static FontRegistry* registry = new FontRegistry();  // lives as long as the program
  return *registry;
}

FontRegistry::FontRegistry() = default;

// The empty view returned for other names tells resolveLocked that the name is not a device font.
std::string_view FontRegistry::deviceFamily(std::string_view name) {
  if (name == "_sans") return "DejaVu Sans";
  if (name == "_serif") return "DejaVu Serif";
  if (name == "_typewriter") return "DejaVu Sans Mono";
  return {};
}

std::uint64_t FontRegistry::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

// Asks fontconfig for the nearest scalable font. It answers with a substitute when the family is
// missing, so `exactFamily` makes the call return null unless the match really bears that name.
// The style is only a preference; the caller checks what it got.
std::shared_ptr<Face> FontRegistry::systemFaceLocked(const std::string& family, bool bold, bool italic,
                                                     bool exactFamily) {
  FcPattern* pat = FcPatternCreate();
  if (!pat) return nullptr;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddInteger(pat, FC_WIDTH, FC_WIDTH_NORMAL);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  // Both substitutions have to come before FcFontMatch, which expects a completed pattern.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return nullptr;
  bool familyOk = !exactFamily;
  FcChar8* s = nullptr;
  // A font can list several family names, for instance in different languages; one equal name is
  // enough.
  for (int i = 0; !familyOk && FcPatternGetString(match, FC_FAMILY, i, &s) == FcResultMatch; ++i)
    familyOk = sameName(reinterpret_cast<const char*>(s), family);
  FcChar8* file = nullptr;
  int index = 0;
  std::shared_ptr<Face> face;
  if (familyOk && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    // Keyed by file and index, so requests that lead to the same font share one Face. `file`
    // points into `match`, which is therefore destroyed only at the end.
    std::string key = std::string(reinterpret_cast<const char*>(file)) + "#" + std::to_string(index);
    auto it = systemFaces_.find(key);
    if (it != systemFaces_.end()) {
      face = it->second;
    } else {
      face = Face::open(FaceSource{reinterpret_cast<const char*>(file), nullptr, index});
      if (face) systemFaces_[key] = face;
    }
  }
  FcPatternDestroy(match);
  return face;
}

// Picks the face for a name and style, best source first: registered fonts, the system, then the
// fallback. The answer is cached, a fallback included, until the registered fonts change.
FontRegistry::Resolved FontRegistry::resolveLocked(const std::string& name, bool bold, bool italic) {
  std::string key = rt::StringTools::toLowerCase(name) + (bold ? "|b" : "|") + (italic ? "i" : "");
  auto it = resolved_.find(key);
  if (it != resolved_.end()) return it->second;

  // Asks for synthesis of just the styles the chosen face lacks: a bold face used for bold italic
  // gets synthetic italic alone.
  auto styled = [&](const std::shared_ptr<Face>& f) {
    Resolved r;
    r.face = f;
    r.syntheticBold = f && bold && !f->bold();
    r.syntheticItalic = f && italic && !f->italic();
    return r;
  };
  // Bold weighs more than italic. For a bold italic request a bold face scores 2, an italic one 1
  // and a regular one 0. Comparisons use a strict >, so the earlier candidate wins a tie.
  auto score = [&](const Face& f) { return (f.bold() == bold ? 2 : 0) + (f.italic() == italic ? 1 : 0); };

  Resolved r;
  std::string_view device = deviceFamily(name);
  std::string family = device.empty() ? name : std::string(device);
  if (device.empty()) {
    // A registered font: the face of that name, or a better-styled face of
    // the same family among the registered ones.
    std::shared_ptr<Face> named;
    for (auto& [desc, f] : registered_)
      if (sameName(desc.name, name) && (!named || score(*f) > score(*named))) named = f;
    // The registered name may differ from the family inside the font. The family is what links a
    // named regular face to its registered bold one; with no named face, the name itself is tried
    // as a family.
    std::string fam = named ? named->family() : name;
    std::shared_ptr<Face> best = named;
    for (auto& [desc, f] : registered_)
      if (sameName(f->family(), fam) && (!best || score(*f) > score(*best))) best = f;
    // Only trade the named face for one that adds a requested style.
    if (named && best != named && ((bold && !named->bold() && !best->bold()) ||
                                   (italic && !named->italic() && !best->italic())))
      best = named;
    if (best) {
      if ((bold && !best->bold()) || (italic && !best->italic())) {
        // A real styled face from the system is preferred to a synthetic one, but only within the
        // same family. For bold upright, a regular registered face scores 1 and a system bold 3,
        // so the system face wins.
        if (auto sys = systemFaceLocked(best->family(), bold, italic, true); sys && score(*sys) > score(*best))
          best = sys;
      }
      r = styled(best);
    }
  }
  if (!r.face) {
    // Generic names such as "serif" resolve to a family called something else, so the exact check
    // is waived for them.
    if (auto sys = systemFaceLocked(family, bold, italic, !isGenericFamily(family))) r = styled(sys);
  }
  if (!r.face) {
    // Warns once per name, whatever the style or size asked for.
    if (!warned_[rt::StringTools::toLowerCase(name)]) {
      warned_[rt::StringTools::toLowerCase(name)] = true;
      QN_TRACE(rt::Dynamic("Font \"" + name + "\" not found, using " + FALLBACK_FAMILY));
    }
    auto sys = systemFaceLocked(FALLBACK_FAMILY, bold, italic, false);
    // A last resort for when fontconfig finds nothing. If this fails too, the face stays null and
    // SizedFont works from fixed proportions.
    if (!sys) sys = Face::open(FaceSource{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", nullptr, 0});
    r = styled(sys);
  }
  resolved_[key] = r;
  return r;
}

std::shared_ptr<SizedFont> FontRegistry::font(const std::string& name, bool bold, bool italic, double size) {
  // True only for NaN, which std::clamp would let through.
  if (!(size == size)) size = 12;
  size = std::clamp(size, 1.0, 2000.0);
  char buf[48];
  // Sizes equal to four decimals share one font: 12 and 12.00001 both end in "|00|12.0000".
  std::snprintf(buf, sizeof buf, "|%d%d|%.4f", bold ? 1 : 0, italic ? 1 : 0, size);
  std::string key = rt::StringTools::toLowerCase(name) + buf;
  std::lock_guard lock(mutex_);
  auto it = sized_.find(key);
  if (it != sized_.end()) return it->second;
  Resolved r = resolveLocked(name, bold, italic);
  if (sized_.size() > 512) {
    // A use count of 1 means that only this map holds the font. Fonts in use stay, so the map can
    // remain above 512.
    for (auto i = sized_.begin(); i != sized_.end();) i = i->second.use_count() == 1 ? sized_.erase(i) : std::next(i);
  }
  auto f = std::make_shared<SizedFont>(r.face, size, r.syntheticBold, r.syntheticItalic);
  sized_[key] = f;
  return f;
}

// Adds a face under its given or own name and style. An entry with the same name and style is
// replaced; SizedFonts already made from it keep the old Face alive.
FontDescription FontRegistry::addLocked(std::shared_ptr<Face> face, const std::string& name, std::optional<Style> style) {
  FontDescription d;
  d.name = name.empty() ? face->ownName() : name;
  d.bold = style ? style->bold : face->bold();
  d.italic = style ? style->italic : face->italic();
  registered_.erase(std::remove_if(registered_.begin(), registered_.end(),
                                   [&](auto& e) {
                                     return sameName(e.first.name, d.name) && e.first.bold == d.bold &&
                                            e.first.italic == d.italic;
                                   }),
                    registered_.end());
  registered_.emplace_back(d, std::move(face));
  // Names that went to a system or fallback font may now find the new face, so earlier answers are
  // dropped. systemFaces_ stays, since it depends only on files.
  resolved_.clear();
  sized_.clear();
  ++generation_;
  return d;
}

FontDescription FontRegistry::registerData(std::vector<std::uint8_t> bytes, const std::string& name,
                                           std::optional<Style> style) {
  auto data = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  // Opened before the lock is taken, so parsing a font does not hold up other threads.
  auto face = Face::open(FaceSource{std::string(), data, 0});
  if (!face) throw rt::Error("Invalid font data");
  std::lock_guard lock(mutex_);
  return addLocked(std::move(face), name, style);
}

FontDescription FontRegistry::registerFile(const std::string& path, const std::string& name,
                                           std::optional<Style> style) {
  auto face = Face::open(FaceSource{path, nullptr, 0});
  if (!face) throw rt::Error("Can't load font " + path);
  std::lock_guard lock(mutex_);
  return addLocked(std::move(face), name, style);
}

// Without a style, the entries of that name go in all styles. When nothing matches, the caches and
// the generation are left alone.
bool FontRegistry::unregister(const std::string& name, std::optional<Style> style) {
  std::lock_guard lock(mutex_);
  std::size_t before = registered_.size();
  registered_.erase(std::remove_if(registered_.begin(), registered_.end(),
                                   [&](auto& e) {
                                     return sameName(e.first.name, name) &&
                                            (!style || (e.first.bold == style->bold && e.first.italic == style->italic));
                                   }),
                    registered_.end());
  if (registered_.size() == before) return false;
  resolved_.clear();
  sized_.clear();
  ++generation_;
  return true;
}

std::vector<FontDescription> FontRegistry::registeredFonts() const {
  std::lock_guard lock(mutex_);
  std::vector<FontDescription> out;
  for (auto& e : registered_) out.push_back(e.first);
  return out;
}

std::vector<FontDescription> FontRegistry::deviceFonts() const {
  std::vector<FontDescription> out;
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
  // The empty pattern matches every installed font. If an allocation fails, `set` is null and the
  // list comes back empty.
  FcFontSet* set = pat && os ? FcFontList(nullptr, pat, os) : nullptr;
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* fam = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch) continue;
      int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
      FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
      FontDescription d{reinterpret_cast<const char*>(fam), weight >= FC_WEIGHT_BOLD, slant != FC_SLANT_ROMAN, true};
      // Fontconfig lists each weight separately, so a light and a regular face of one family both
      // become its non-bold entry; one is kept.
      bool seen = std::any_of(out.begin(), out.end(),
                              [&](auto& o) { return o.name == d.name && o.bold == d.bold && o.italic == d.italic; });
      if (!seen) out.push_back(d);
    }
    FcFontSetDestroy(set);
  }
  if (os) FcObjectSetDestroy(os);
  if (pat) FcPatternDestroy(pat);
  // Gives a fixed order: by name, then regular before bold, then upright before italic.
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) {
    return std::tie(a.name, a.bold, a.italic) < std::tie(b.name, b.bold, b.italic);
  });
  return out;
}

}  // namespace nme::backend::text
