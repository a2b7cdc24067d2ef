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
// any thread may draw (one at a time). The window's size is followed through its events, so
// a picture asks the server nothing beyond what the driver asks.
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
    // Lets go of the context: while fewer than kMaxKept wait, the connection, the context
    // and its compiled programs are kept for the next presenter that opens on the same
    // display, which then makes no context and compiles nothing of its own.
    void Release();
    // The renderer's name, known after the first successful draw.
    const std::string& Renderer() const { return m_renderer; }

    // The shaders every picture is drawn with (GLSL 1.10): the vertex shader takes the corners
    // as attribute 0 and the texture coordinates as attribute 1; the picture shader converts
    // the planes bound to units 0, 1 and 2 (Y, U, V).
    static const char* VertexShaderSource();
    static const char* PictureShaderSource();

    // Whether an off-screen context with the shaders can be made on $DISPLAY; when it can,
    // the context's renderer name and whether the driver says it draws with a graphics card
    // (1 yes, 0 no, -1 when the driver does not say).
    static bool Probe(std::string* renderer, int* accelerated = nullptr);
    // Tests make every draw fail as a lost context would.
    static void FailDrawsForTesting(bool fail);
    // Destroys every kept context and closes its connection (the library is shut down).
    static void DropKept();
    // How many contexts are kept for the display $DISPLAY names, and how many contexts the
    // process has made so far.
    static int KeptForTesting();
    static int ContextsMadeForTesting();

    // Released presenters kept at most, as many as windows played at once.
    static constexpr size_t kMaxKept = 16;

private:
    struct Kept;
    struct KeptStore;
    static KeptStore& Store();
    // Takes over a kept context of the display $DISPLAY names; false when there is none.
    bool TakeKept();
    // Drops every GL object and the context (the connection stays).
    void DestroyContext();
    bool MakeContext(uint32_t window);
    // Asks for the window's size changes and its end on this connection and reads its size,
    // unless it is the window followed already; false when the window is gone.
    bool FollowWindow(uint32_t window);
    void StopFollowingWindow();
    // Takes the followed window's events that have arrived, without waiting.
    void ReadWindowEvents();
    // Makes the context current on the window, draws the picture at the window's size and
    // shows it, then lets the context go. Without planes the textures hold it already.
    int DrawOnce(uint32_t window, const Planes* planes, int width, int height, const UnitRect& crop,
                 int flags, const Text* texts, int textCount);
    bool MakeObjects(int width, int height);
    void DrawTexts(const Text* texts, int count, int width, int height);

    Display* m_display = nullptr;
    std::string m_displayName;
    uint32_t m_contextWindow = 0;
    uint32_t m_followedWindow = 0;
    bool m_windowGone = false;
    int m_windowW = 0;
    int m_windowH = 0;
    struct TextTexture {
        unsigned id = 0;
        uint64_t version = 0;
        int width = 0;
        int height = 0;
    };
    // The context and what lives in it, handed on whole to the next presenter.
    struct ContextObjects {
        GLXContext context = nullptr;
        unsigned long visualId = 0;
        bool doubleBuffered = true;
        unsigned program = 0;
        unsigned textProgram = 0;
        unsigned textures[3] = {0, 0, 0};
        int textureW = 0;
        int textureH = 0;
        std::vector<TextTexture> textTextures;
    };
    ContextObjects m_gl;
    std::string m_renderer;
};
