#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

// Renders on-screen texts with FreeType. The face is found through fontconfig by name;
// DejaVu Sans stands in when the name is unknown. Line feeds start new lines.
class COsdFont {
public:
    // Used when a size of 0 is asked for.
    static constexpr int kDefaultHeight = 12;

    COsdFont();
    ~COsdFont();
    COsdFont(const COsdFont&) = delete;
    COsdFont& operator=(const COsdFont&) = delete;

    // height is the cell height in pixels, width the average character width (0: natural).
    bool SetFont(const char* face, int height, int width);
    bool IsReady() const { return m_face != nullptr; }
    int Height() const { return m_height; }
    int Width() const { return m_width; }
    int LineHeight() const;

    // An 8-bit coverage bitmap of the text, rows of `width` bytes.
    struct Bitmap {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> alpha;
    };
    bool Render(const char* text, Bitmap* out);

    // Blends the text in `colour` (0x00BBGGRR) into 32-bit B, G, R, X pixels with its top
    // left corner at (x, y), clipped to the picture.
    void Draw(uint8_t* pixels, int stride, int width, int height, int x, int y, const char* text,
              uint32_t colour);
    // The same with a text already rendered.
    static void Blend(const Bitmap& bitmap, uint8_t* pixels, int stride, int width, int height,
                      int x, int y, uint32_t colour);

    // The font file fontconfig chose for a face name (empty when none).
    static std::string FindFontFile(const char* face);

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    int m_height = 0;
    int m_width = 0;
};
