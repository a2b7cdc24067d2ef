/*
 * Finds a font file, loads it with FreeType and renders UTF-8 text into an 8-bit coverage bitmap
 * that is then blended into 32-bit pixels. FindFontFile asks fontconfig under a global lock and
 * caches the answer per requested name, falling back to fixed files. SetFont must succeed before
 * Render or Draw do anything, since both need the loaded face. Render measures the text in a first
 * pass and draws it in a second. Blend mixes the coverage with one colour into the pixels,
 * clipping to the picture.
 */
#include "OsdFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <cstddef>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <mutex>

#include "FileUtil.h"

namespace {

// Tried in order when fontconfig gives no file or a file that does not exist.
const char* const kFallbackFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
};

std::mutex g_fontLock;  // fontconfig's configuration and the name cache

// Decodes one UTF-8 sequence; a byte that does not start a valid one stands for itself.
uint32_t NextCodePoint(const unsigned char*& p) {
    const unsigned char c = *p;
    // For example, 0xE2 starts a three-byte sequence, so two continuation bytes follow and the low
    // four bits of 0xE2 are kept.
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c < 0x80 || (c >= 0x80 && c < 0xC0) || c >= 0xF8)
        extra = 0;
    uint32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
    for (int i = 1; i <= extra; ++i) {
        // A byte that is not a continuation, including the terminating zero, ends the attempt, so
        // decoding never reads past the end; only the lead byte is consumed and returned as it is.
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return c;
        }
        // For 0xC3 0xA9 this gives (0x03 << 6) | 0x29 = 0xE9, and p moves on two bytes.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra + 1;
    return cp;
}

}  // namespace

std::string COsdFont::FindFontFile(const char* face) {
    std::lock_guard<std::mutex> lock(g_fontLock);
    // Kept for the life of the process, keyed by the requested name; an empty result is stored
    // too, so a missing font is searched for only once.
    static std::map<std::string, std::string> cache;
    const std::string name = face && *face ? face : "DejaVu Sans";
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second;

    std::string file;
    if (FcInit()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
        if (pattern) {
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(nullptr, pattern, &result);
            FcChar8* path = nullptr;
            if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                file = reinterpret_cast<const char*>(path);
            if (match)
                FcPatternDestroy(match);
            FcPatternDestroy(pattern);
        }
    }
    // A match whose file is absent is treated like no match.
    if (file.empty() || !FileExists(file)) {
        file.clear();
        for (const char* f : kFallbackFiles)
            if (FileExists(f)) {
                file = f;
                break;
            }
    }
    cache[name] = file;
    return file;
}

COsdFont::COsdFont() {
    // On failure m_library stays null, and SetFont then always returns false.
    if (FT_Init_FreeType(&m_library) != 0)
        m_library = nullptr;
}

COsdFont::~COsdFont() {
    if (m_face)
        FT_Done_Face(m_face);
    if (m_library)
        FT_Done_FreeType(m_library);
}

bool COsdFont::SetFont(const char* face, int height, int width) {
    if (!m_library)
        return false;
    // A non-positive height selects the default size with width 0; both sizes are capped at 1024.
    if (height <= 0)
        height = kDefaultHeight, width = 0;
    height = std::min(height, 1024);
    width = std::clamp(width, 0, 1024);
    if (m_face && height == m_height && width == m_width)
        return true;
    // The font file is looked up and opened only while no face is loaded; later calls change only
    // the pixel size.
    if (!m_face) {
        const std::string file = FindFontFile(face);
        if (file.empty() || FT_New_Face(m_library, file.c_str(), 0, &m_face) != 0) {
            m_face = nullptr;
            return false;
        }
    }
    // An average character is about half an em wide.
    if (FT_Set_Pixel_Sizes(m_face, static_cast<FT_UInt>(width * 2), static_cast<FT_UInt>(height)) !=
        0)
        return false;
    m_height = height;
    m_width = width;
    return true;
}

int COsdFont::LineHeight() const {
    if (!m_face)
        return 0;
    // FreeType metrics are 26.6 fixed point, so shifting by 6 gives whole pixels; the result is at
    // least 1.
    return std::max(1, static_cast<int>(m_face->size->metrics.height >> 6));
}

bool COsdFont::Render(const char* text, Bitmap* out) {
    *out = Bitmap{};
    if (!m_face || !text || !*text)
        return false;
    const int lineHeight = LineHeight();
    const int ascender = static_cast<int>(m_face->size->metrics.ascender >> 6);

    // First pass measures, second draws.
    for (int pass = 0; pass < 2; ++pass) {
        int lines = 1, penX = 0, maxX = 0;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
        while (*p) {
            const uint32_t cp = NextCodePoint(p);
            if (cp == '\n') {
                ++lines;
                penX = 0;
                continue;
            }
            if (cp == '\r')
                continue;
            // A glyph that fails to load is skipped and does not move the pen.
            if (FT_Load_Char(m_face, cp, pass ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) != 0)
                continue;
            const FT_GlyphSlot g = m_face->glyph;
            if (pass) {
                const FT_Bitmap& bm = g->bitmap;
                // For example, on the second line with lineHeight 20 and ascender 15 the baseline
                // is at row 35.
                const int baseline = (lines - 1) * lineHeight + ascender;
                for (unsigned row = 0; row < bm.rows; ++row) {
                    const int y = baseline - g->bitmap_top + static_cast<int>(row);
                    if (y < 0 || y >= out->height)
                        continue;
                    const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
                    for (unsigned col = 0; col < bm.width; ++col) {
                        const int x = penX + g->bitmap_left + static_cast<int>(col);
                        if (x < 0 || x >= out->width)
                            continue;
                        uint8_t& d = out->alpha[static_cast<size_t>(y) * out->width + x];
                        // Where glyphs overlap, the stronger coverage wins rather than adding up.
                        d = std::max(d, src[col]);
                    }
                }
            } else {
                // The measured extent covers the ink (a negative bearing counts as 0) plus one
                // pixel, so a glyph whose ink runs past its advance is not cut off.
                maxX = std::max(maxX,
                                penX + std::max(static_cast<int>(g->metrics.horiBearingX >> 6), 0) +
                                    static_cast<int>(g->metrics.width >> 6) + 1);
            }
            penX += static_cast<int>(g->advance.x >> 6);
            maxX = std::max(maxX, penX);
        }
        if (!pass) {
            // Text made only of line breaks, or of glyphs that did not load, has no width and
            // renders nothing.
            if (maxX <= 0)
                return false;
            out->width = std::min(maxX, 16384);
            out->height = std::min(lines * lineHeight, 16384);
            out->alpha.assign(static_cast<size_t>(out->width) * out->height, 0);
        }
    }
    return true;
}

void COsdFont::Draw(uint8_t* pixels, int stride, int width, int height, int x, int y,
                    const char* text, uint32_t colour) {
    Bitmap bm;
    if (Render(text, &bm))
        Blend(bm, pixels, stride, width, height, x, y, colour);
}

void COsdFont::Blend(const Bitmap& bm, uint8_t* pixels, int stride, int width, int height, int x,
                     int y, uint32_t colour) {
    // The colour is 0x00BBGGRR, while the pixels hold blue, green and red in bytes 0, 1 and 2; the
    // fourth byte is left as it is.
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    for (int row = 0; row < bm.height; ++row) {
        const int py = y + row;
        if (py < 0 || py >= height)
            continue;
        uint8_t* d = pixels + static_cast<ptrdiff_t>(py) * stride;
        const uint8_t* a = bm.alpha.data() + static_cast<size_t>(row) * bm.width;
        for (int col = 0; col < bm.width; ++col) {
            const int px = x + col;
            // Pixels outside the picture and pixels with zero coverage are left untouched.
            if (px < 0 || px >= width || !a[col])
                continue;
            uint8_t* q = d + px * 4;
            const int k = a[col];
            // With coverage k = 128, blue 255 and an old byte of 0, the result is 255 * 128 / 255
            // = 128.
            q[0] = static_cast<uint8_t>((b * k + q[0] * (255 - k)) / 255);
            q[1] = static_cast<uint8_t>((g * k + q[1] * (255 - k)) / 255);
            q[2] = static_cast<uint8_t>((r * k + q[2] * (255 - k)) / 255);
        }
    }
}
