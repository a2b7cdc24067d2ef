#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FrameProcessor.h"
#include "OsdFont.h"

typedef struct _XDisplay Display;
typedef struct __GLXcontextRec* GLXContext;

// Puts YV12 pictures into an X window with OpenGL through GLX: the planes are uploaded as
// textures on every picture, converted with BT.601 in a shader, sampled nearest and
// letterboxed by the viewport. The context is current only while a picture is drawn, so
// any thread may draw (one at a time).
class CGLPresenter {
public:
    // One on-screen text: its rendered coverage, where it goes in picture pixels, its colour
    // (0x00BBGGRR) and a version that changes whenever the bitmap does.
    struct Text {
        const COsdFont::Bitmap* bitmap = nullptr;
        int x = 0;
        int y = 0;
        uint32_t colour = 0;
        uint64_t version = 0;
    };

    // The planes of a 4:2:0 picture, each with its row stride in bytes.
    struct Planes {
        const uint8_t* y = nullptr;
        int strideY = 0;
        const uint8_t* u = nullptr;
        int strideU = 0;
        const uint8_t* v = nullptr;
        int strideV = 0;
    };

    CGLPresenter();
    ~CGLPresenter();
    CGLPresenter(const CGLPresenter&) = delete;
    CGLPresenter& operator=(const CGLPresenter&) = delete;

    // Connects to the X server and checks that it offers GLX.
    bool Open();
    // Draws one picture of width x height from its planes, each uploaded once as it stands,
    // the part `crop` of it stretched to the window (letterboxed when `flags` keep the
    // aspect). 0, or AVSHOW_ERR_DRAW_FAILED when the window or the context cannot be used.
    int Draw(uint32_t window, const Planes& planes, int width, int height, const UnitRect& crop,
             int flags, const Text* texts, int textCount);
    // Drops every GL object and the context (the connection stays).
    void Release();
    // The renderer's name, known after the first successful draw.
    const std::string& Renderer() const { return m_renderer; }

    // Whether an off-screen context with the shaders can be made on $DISPLAY.
    static bool Probe(std::string* renderer);
    // Tests make every draw fail as a lost context would.
    static void FailDrawsForTesting(bool fail);

private:
    bool MakeContext(uint32_t window);
    bool MakeObjects(int width, int height);
    void DrawTexts(const Text* texts, int count, int width, int height);

    Display* m_display = nullptr;
    GLXContext m_context = nullptr;
    uint32_t m_contextWindow = 0;
    unsigned long m_visualId = 0;
    bool m_doubleBuffered = true;
    unsigned m_program = 0;
    unsigned m_textProgram = 0;
    unsigned m_textures[3] = {0, 0, 0};
    int m_textureW = 0;
    int m_textureH = 0;
    struct TextTexture {
        unsigned id = 0;
        uint64_t version = 0;
        int width = 0;
        int height = 0;
    };
    std::vector<TextTexture> m_textTextures;
    std::string m_renderer;
};
