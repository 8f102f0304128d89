// Faces through fontconfig, glyphs through FreeType, with GDI's reading of a font
// description: a positive height is the cell height (usWinAscent + usWinDescent scaled
// to it), a negative one the em height; bold and italic come from the face fontconfig
// picks, or are synthesised as fontconfig's rules ask (FC_EMBOLDEN, FC_MATRIX) when that
// face lacks them. A build without fontconfig (the page's) looks the faces up in a table
// made from fontconfig's answers when it was built (face_table.h).
#include "d3dx8/font_cache.h"

#if defined(STAKKO_FACE_TABLE)
#include "d3dx8/face_table.h"
#else
#include <fontconfig/fontconfig.h>
#endif
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

namespace d3dx8 {
namespace {

// What fontconfig is asked for a description; the size plays no part in the match.
struct Request {
    std::string family;  // as written, lower-cased: GDI face names ignore case
    int weight = FW_NORMAL;
    bool italic = false;
    bool operator==(const Request&) const = default;
};

struct StrikeKey {
    Request request;
    LONG height = 0;
    bool monochrome = false;
    bool operator==(const StrikeKey&) const = default;
};

struct RequestHash {
    size_t operator()(const Request& r) const {
        return std::hash<std::string>()(r.family) ^ (size_t(r.weight) * 31) ^ (r.italic ? 0x9E3779B9u : 0);
    }
};

struct StrikeKeyHash {
    size_t operator()(const StrikeKey& k) const {
        return RequestHash()(k.request) * 1000003u ^ size_t(uint32_t(k.height)) ^
               (k.monochrome ? 0x5bd1e995u : 0);
    }
};

struct Match {
    bool found = false;
    std::string file;
    int index = 0;
    bool embolden = false;
    bool slant = false;
    FT_Matrix matrix{0x10000, 0, 0, 0x10000};
};

// Windows-1252's characters 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint32_t ToUnicode(unsigned char c) { return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c; }

int RoundToInt(double v) { return int(std::lround(v)); }

class Strike final : public FontStrike {
public:
    Strike(FT_Face face, const Match& match, LONG height, bool monochrome)
        : face_(face), match_(match), monochrome_(monochrome) {
        FT_New_Size(face_, &size_);
        FT_Activate_Size(size_);
        const double unitsPerEm = face_->units_per_EM > 0 ? face_->units_per_EM : 2048;
        double winAscent = face_->ascender, winDescent = -double(face_->descender);
        const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        }
        if (winAscent + winDescent <= 0) {
            winAscent = unitsPerEm * 0.8;
            winDescent = unitsPerEm * 0.2;
        }
        // GDI's default height (0) is taken as a 16-pixel cell.
        const LONG cell = height == 0 ? 16 : height;
        double ppem;
        if (cell > 0) {
            ppem = cell * unitsPerEm / (winAscent + winDescent);
            metrics_.ascent = RoundToInt(cell * winAscent / (winAscent + winDescent));
            metrics_.descent = int(cell) - metrics_.ascent;
        } else {
            ppem = -double(cell);
            metrics_.ascent = RoundToInt(winAscent * ppem / unitsPerEm);
            metrics_.descent = RoundToInt(winDescent * ppem / unitsPerEm);
        }
        ppem = std::clamp(ppem, 1.0, 4096.0);
        metrics_.pixelsPerEm = float(ppem);
        FT_Set_Char_Size(face_, 0, FT_F26Dot6(std::lround(ppem * 64)), 72, 72);

        const double scale = ppem / unitsPerEm;
        const TT_Postscript* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face_, FT_SFNT_POST));
        // post.underlinePosition is the underline's top (negative: below the baseline);
        // FreeType's own underline_position is its centre.
        double underlineTop =
            post ? post->underlinePosition : face_->underline_position + face_->underline_thickness / 2.0;
        double underlineSize = post ? post->underlineThickness : face_->underline_thickness;
        if (underlineSize <= 0) underlineSize = unitsPerEm / 20;
        metrics_.underlineOffset = RoundToInt(-underlineTop * scale);
        metrics_.underlineThickness = std::max(1, RoundToInt(underlineSize * scale));
        double strikeTop = unitsPerEm * 0.3, strikeSize = underlineSize;
        if (os2 != nullptr && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
            strikeTop = os2->yStrikeoutPosition;
            strikeSize = os2->yStrikeoutSize;
        }
        metrics_.strikeoutOffset = RoundToInt(strikeTop * scale);
        metrics_.strikeoutThickness = std::max(1, RoundToInt(strikeSize * scale));
        metrics_.emboldened = match.embolden;
        metrics_.slanted = match.slant;
        metrics_.file = match.file;
    }

    ~Strike() override {
        if (size_ != nullptr) FT_Done_Size(size_);
    }

    const StrikeMetrics& Metrics() const override { return metrics_; }

    const Glyph& GlyphFor(unsigned char character) override {
        if (!ready_[character]) {
            Render(character, &glyphs_[character]);
            ready_[character] = true;
        }
        return glyphs_[character];
    }

private:
    void Render(unsigned char character, Glyph* glyph) {
        // Several strikes share one face, each with its own size object.
        FT_Activate_Size(size_);
        const FT_UInt index = FT_Get_Char_Index(face_, ToUnicode(character));
        const FT_Int32 load = FT_LOAD_NO_BITMAP | (monochrome_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        if (FT_Load_Glyph(face_, index, load) != 0 && FT_Load_Glyph(face_, 0, load) != 0) return;
        FT_GlyphSlot slot = face_->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (match_.slant) FT_Outline_Transform(&slot->outline, &match_.matrix);
            if (match_.embolden) FT_GlyphSlot_Embolden(slot);
        }
        glyph->advance = int((slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(slot, monochrome_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph->left = slot->bitmap_left;
        glyph->top = slot->bitmap_top;
        glyph->width = int(bitmap.width);
        glyph->height = int(bitmap.rows);
        glyph->coverage.assign(size_t(glyph->width) * size_t(glyph->height), 0);
        for (int y = 0; y < glyph->height; ++y) {
            const unsigned char* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
            if (bitmap.pitch < 0) row = bitmap.buffer + ptrdiff_t(glyph->height - 1 - y) * -bitmap.pitch;
            uint8_t* out = glyph->coverage.data() + size_t(y) * size_t(glyph->width);
            for (int x = 0; x < glyph->width; ++x) {
                out[x] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0)
                                                                 : row[x];
            }
        }
    }

    FT_Face face_;
    FT_Size size_ = nullptr;
    Match match_;
    bool monochrome_;
    StrikeMetrics metrics_;
    std::array<Glyph, 256> glyphs_;
    std::bitset<256> ready_;
};

// Strikes not held by any font object are dropped past this many, so that a program
// making fonts of ever new sizes stays bounded.
constexpr size_t kMaxIdleStrikes = 32;

#if !defined(STAKKO_FACE_TABLE)
void TheCacheAtExit();
#endif

class Cache {
public:
    std::shared_ptr<FontStrike> Find(const LOGFONTA& description) {
        StrikeKey key;
        key.request.family.assign(description.lfFaceName, strnlen(description.lfFaceName, LF_FACESIZE));
        for (char& c : key.request.family) c = char(std::tolower(static_cast<unsigned char>(c)));
        key.request.weight = description.lfWeight == FW_DONTCARE
                                 ? FW_NORMAL
                                 : int(std::clamp<LONG>(description.lfWeight, 1, 1000));
        key.request.italic = description.lfItalic != 0;
        key.height = description.lfHeight;
        key.monochrome = description.lfQuality == NONANTIALIASED_QUALITY;

        if (auto found = strikes_.find(key); found != strikes_.end()) return found->second;

        const Match& match = MatchFor(key.request, description);
        if (!match.found) return nullptr;
        FT_Face face = FaceFor(match);
        if (face == nullptr) return nullptr;
        if (strikes_.size() >= kMaxIdleStrikes) {
            std::erase_if(strikes_, [](const auto& entry) { return entry.second.use_count() == 1; });
        }
        auto strike = std::make_shared<Strike>(face, match, key.height, key.monochrome);
        strikes_.emplace(key, strike);
        return strike;
    }

    void UseConfigFile(const std::string& path) {
#if !defined(STAKKO_FACE_TABLE)
        if (config_ != nullptr) FcConfigDestroy(config_);
        config_ = nullptr;
        configLoaded_ = false;
#endif
        configPath_ = path;
        matches_.clear();
        strikes_.clear();
    }

    int queries = 0;

    // fontconfig keeps its configuration's parts linked by offsets that leak checkers
    // cannot follow, so a configuration held to the end would show as leaked: it goes
    // at exit. Lookups after that find no fonts.
    void ReleaseConfigAtExit() {
        exiting_ = true;
#if !defined(STAKKO_FACE_TABLE)
        if (config_ != nullptr) FcConfigDestroy(config_);
        config_ = nullptr;
#endif
    }

private:
#if defined(STAKKO_FACE_TABLE)
    // The table's row for the family, weight and slant asked for; a face the program
    // does not ask for has no file in the page. A configuration file set by a test
    // means a configuration of its own: no table.
    const Match& MatchFor(const Request& request, const LOGFONTA&) {
        if (auto found = matches_.find(request); found != matches_.end()) return found->second;
        Match match;
        ++queries;
        const FaceRow* chosen = nullptr;
        if (configPath_.empty() && !exiting_) {
            for (size_t i = 0; i < kFaceTableSize; ++i) {
                const FaceRow& row = kFaceTable[i];
                if (row.family == request.family && row.weight == request.weight && row.italic == request.italic) {
                    chosen = &row;
                    break;
                }
            }
        }
        if (chosen != nullptr) {
            match.found = true;
            match.file = chosen->file;
            match.index = chosen->index;
            match.embolden = chosen->embolden;
            match.slant = chosen->slant;
            match.matrix = {chosen->matrix[0], chosen->matrix[1], chosen->matrix[2], chosen->matrix[3]};
        }
        return matches_.emplace(request, match).first->second;
    }
#else
    FcConfig* Config() {
        if (exiting_) return nullptr;
        if (!configLoaded_) {
            configLoaded_ = true;
            static const bool registered = std::atexit([] { TheCacheAtExit(); }) == 0;
            (void)registered;
            if (configPath_.empty()) {
                // The system's configuration, or the one FONTCONFIG_FILE names.
                config_ = FcInitLoadConfigAndFonts();
            } else {
                config_ = FcConfigCreate();
                // complain = false: a missing or empty file means no fonts, silently.
                if (config_ != nullptr) {
                    FcConfigParseAndLoad(config_, reinterpret_cast<const FcChar8*>(configPath_.c_str()),
                                         FcFalse);
                    FcConfigBuildFonts(config_);
                }
            }
        }
        return config_;
    }

    const Match& MatchFor(const Request& request, const LOGFONTA& description) {
        if (auto found = matches_.find(request); found != matches_.end()) return found->second;
        Match match;
        ++queries;
        FcConfig* config = Config();
        FcPattern* pattern = config != nullptr ? FcPatternCreate() : nullptr;
        if (pattern != nullptr) {
            const std::string family(description.lfFaceName, strnlen(description.lfFaceName, LF_FACESIZE));
            // An empty face name is GDI's default face: fontconfig's default sans.
            FcPatternAddString(
                pattern, FC_FAMILY,
                reinterpret_cast<const FcChar8*>(family.empty() ? "sans-serif" : family.c_str()));
            FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(request.weight));
            FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
            FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* matched = FcFontMatch(config, pattern, &result);
            FcChar8* file = nullptr;
            if (matched != nullptr && FcPatternGetString(matched, FC_FILE, 0, &file) == FcResultMatch &&
                file != nullptr) {
                match.found = true;
                match.file = reinterpret_cast<const char*>(file);
                FcPatternGetInteger(matched, FC_INDEX, 0, &match.index);
                FcBool embolden = FcFalse;
                if (FcPatternGetBool(matched, FC_EMBOLDEN, 0, &embolden) == FcResultMatch)
                    match.embolden = embolden;
                FcMatrix* matrix = nullptr;
                if (FcPatternGetMatrix(matched, FC_MATRIX, 0, &matrix) == FcResultMatch &&
                    matrix != nullptr &&
                    !(matrix->xx == 1 && matrix->xy == 0 && matrix->yx == 0 && matrix->yy == 1)) {
                    match.slant = true;
                    match.matrix = {FT_Fixed(std::lround(matrix->xx * 0x10000)),
                                    FT_Fixed(std::lround(matrix->xy * 0x10000)),
                                    FT_Fixed(std::lround(matrix->yx * 0x10000)),
                                    FT_Fixed(std::lround(matrix->yy * 0x10000))};
                }
            }
            if (matched != nullptr) FcPatternDestroy(matched);
            FcPatternDestroy(pattern);
        }
        return matches_.emplace(request, match).first->second;
    }
#endif

    FT_Face FaceFor(const Match& match) {
        const auto key = std::make_pair(match.file, match.index);
        if (auto found = faces_.find(key); found != faces_.end()) return found->second;
        if (library_ == nullptr && FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return nullptr;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(library_, match.file.c_str(), match.index, &face) != 0 || !FT_IS_SCALABLE(face)) {
            if (face != nullptr) FT_Done_Face(face);
            face = nullptr;
        }
        // A file that cannot be loaded is remembered too, so it is not tried every frame.
        faces_.emplace(key, face);
        return face;
    }

    FT_Library library_ = nullptr;
#if !defined(STAKKO_FACE_TABLE)
    FcConfig* config_ = nullptr;
    bool configLoaded_ = false;
#endif
    bool exiting_ = false;
    std::string configPath_;
    std::unordered_map<Request, Match, RequestHash> matches_;
    std::map<std::pair<std::string, int>, FT_Face> faces_;
    std::unordered_map<StrikeKey, std::shared_ptr<FontStrike>, StrikeKeyHash> strikes_;
};

// Made on first use and never destroyed: the loaded faces back strikes that font
// objects released late in the process may still hold.
Cache& TheCache() {
    static Cache* cache = new Cache;
    return *cache;
}

#if !defined(STAKKO_FACE_TABLE)
void TheCacheAtExit() { TheCache().ReleaseConfigAtExit(); }
#endif

}  // namespace

std::shared_ptr<FontStrike> FindStrike(const LOGFONTA& description) { return TheCache().Find(description); }

void UseFontConfigFile(const std::string& path) { TheCache().UseConfigFile(path); }

int FontConfigQueryCount() { return TheCache().queries; }

}  // namespace d3dx8
