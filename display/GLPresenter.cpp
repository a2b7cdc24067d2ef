#include "GLPresenter.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <poll.h>
#include <sys/socket.h>

#include "AVShow.h"
#include "DebugTrace.h"
#include "XErrorTrap.h"

namespace {

std::atomic<bool> g_failDraws{false};

// The software rasteriser (llvmpipe) starts a pool of threads, one per core, for every X
// connection, and wakes them all for every picture drawn. Each displayer has a connection of its
// own and draws one picture at a time while the other channels draw theirs, so the pool only
// adds hand-overs: the rasteriser works in the drawing thread instead, with the same pixels for
// about a fifth less CPU. A value set by the user stays. A hardware driver does not read it.
void RasteriseInTheDrawingThread() {
    static std::once_flag once;
    std::call_once(once, [] { setenv("LP_NUM_THREADS", "0", 0); });
}

// Through GLX_MESA_query_renderer, whether the current context's driver draws with a graphics
// card: 1 yes, 0 no, -1 when the driver does not say.
int DriverSaysAccelerated(Display* display) {
    const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
    if (!extensions || !std::strstr(extensions, "GLX_MESA_query_renderer"))
        return -1;
    auto query = reinterpret_cast<PFNGLXQUERYCURRENTRENDERERINTEGERMESAPROC>(glXGetProcAddressARB(
        reinterpret_cast<const GLubyte*>("glXQueryCurrentRendererIntegerMESA")));
    unsigned int value = 0;
    if (!query || !query(GLX_RENDERER_ACCELERATED_MESA, &value))
        return -1;
    return value ? 1 : 0;
}

const char* const kVertexShader =
    "#version 110\n"
    "attribute vec2 position;\n"
    "attribute vec2 texcoord;\n"
    "varying vec2 uv;\n"
    "void main() { gl_Position = vec4(position, 0.0, 1.0); uv = texcoord; }\n";

// BT.601, limited range.
const char* const kPictureShader =
    "#version 110\n"
    "uniform sampler2D planeY;\n"
    "uniform sampler2D planeU;\n"
    "uniform sampler2D planeV;\n"
    "varying vec2 uv;\n"
    "void main() {\n"
    "  float y = 1.164383 * (texture2D(planeY, uv).r - 0.062745);\n"
    "  float u = texture2D(planeU, uv).r - 0.501961;\n"
    "  float v = texture2D(planeV, uv).r - 0.501961;\n"
    "  gl_FragColor = vec4(y + 1.596027 * v, y - 0.391762 * u - 0.812968 * v,\n"
    "                      y + 2.017232 * u, 1.0);\n"
    "}\n";

const char* const kTextShader =
    "#version 110\n"
    "uniform sampler2D coverage;\n"
    "uniform vec3 colour;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = vec4(colour, texture2D(coverage, uv).r); }\n";

GLuint Compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(const char* fragment) {
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "texcoord");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

bool ShadersWork() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || version[0] < '2' || version[0] > '9')
        return false;
    GLuint a = Link(kPictureShader), b = Link(kTextShader);
    if (a)
        glDeleteProgram(a);
    if (b)
        glDeleteProgram(b);
    return a && b;
}

void SetupTexture(GLuint id, GLint filter) {
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void DrawQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    const GLfloat position[] = {x0, y0, x1, y0, x0, y1, x1, y1};
    const GLfloat texcoord[] = {u0, v0, u1, v0, u0, v1, u1, v1};
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, position);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texcoord);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
}

// The first error of this connection's requests since the last look, once every request sent
// is done. Errors reach the trap as the replies that follow them are read, so when the server
// is known to have done the last request sent, they are all in and no round trip is needed:
// the software rasteriser's swap waits for its own put, which leaves nothing outstanding.
int ErrorOnceDone(Display* display) {
    if (LastKnownRequestProcessed(display) + 1 != NextRequest(display))
        return CXErrorTrap::SyncAndTakeError(display);
    return CXErrorTrap::TakeError(display);
}

// Whether the X server has closed the connection (it stopped): Xlib would end the process on
// any request sent there, so this looks at the socket only.
bool ServerClosed(Display* display) {
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0)
        return false;
    if (fd.revents & (POLLHUP | POLLERR))
        return true;
    char byte = 0;
    return recv(fd.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

std::atomic<int> g_contextsMade{0};

}  // namespace

// A released presenter's connection with its context, for the next presenter on that display.
struct CGLPresenter::Kept {
    std::string displayName;
    Display* display = nullptr;
    ContextObjects objects;
    std::string renderer;
};

// Kept contexts, and the connections of those whose server stopped: these cannot be closed
// through Xlib, which would end the process at the first request.
struct CGLPresenter::KeptStore {
    std::mutex lock;
    std::vector<Kept> kept;
    std::vector<Display*> lost;
};

CGLPresenter::KeptStore& CGLPresenter::Store() {
    // Never destroyed: at exit the GL library may be gone before this would be.
    static auto* const store = new KeptStore();
    return *store;
}

CGLPresenter::CGLPresenter() = default;

CGLPresenter::~CGLPresenter() {
    Release();
    CXErrorTrap::CloseDisplay(m_display);
}

bool CGLPresenter::TakeKept() {
    const std::string name = XDisplayName(nullptr);
    KeptStore& all = Store();
    std::lock_guard<std::mutex> lock(all.lock);
    // Contexts of a server that stopped are set aside for good whoever asks.
    for (size_t i = all.kept.size(); i-- > 0;) {
        if (ServerClosed(all.kept[i].display)) {
            all.lost.push_back(all.kept[i].display);
            all.kept.erase(all.kept.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (size_t i = all.kept.size(); i-- > 0;) {
        Kept& k = all.kept[i];
        if (k.displayName != name)
            continue;
        m_display = k.display;
        m_displayName = std::move(k.displayName);
        m_gl = std::move(k.objects);
        m_renderer = std::move(k.renderer);
        m_contextWindow = 0;
        all.kept.erase(all.kept.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

bool CGLPresenter::Open() {
    if (m_display)
        return true;
    if (TakeKept())
        return true;
    RasteriseInTheDrawingThread();
    m_displayName = XDisplayName(nullptr);
    m_display = CXErrorTrap::OpenDisplay();
    if (!m_display)
        return false;
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(m_display, &errorBase, &eventBase)) {
        CXErrorTrap::CloseDisplay(m_display);
        m_display = nullptr;
        return false;
    }
    return true;
}

const char* CGLPresenter::VertexShaderSource() {
    return kVertexShader;
}

const char* CGLPresenter::PictureShaderSource() {
    return kPictureShader;
}

void CGLPresenter::FailDrawsForTesting(bool fail) {
    g_failDraws.store(fail);
}

bool CGLPresenter::Probe(std::string* renderer, int* accelerated) {
    RasteriseInTheDrawingThread();
    Display* display = CXErrorTrap::OpenDisplay();
    if (!display)
        return false;
    bool ok = false;
    int errorBase = 0, eventBase = 0;
    if (glXQueryExtension(display, &errorBase, &eventBase)) {
        const int attributes[] = {GLX_DRAWABLE_TYPE,
                                  GLX_PBUFFER_BIT,
                                  GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_RED_SIZE,
                                  8,
                                  GLX_GREEN_SIZE,
                                  8,
                                  GLX_BLUE_SIZE,
                                  8,
                                  None};
        int count = 0;
        GLXFBConfig* configs =
            glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        if (configs && count > 0) {
            const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 8, GLX_PBUFFER_HEIGHT, 8, None};
            GLXPbuffer pbuffer = glXCreatePbuffer(display, configs[0], pbufferAttributes);
            GLXContext context =
                glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
            if (pbuffer && context && glXMakeContextCurrent(display, pbuffer, pbuffer, context)) {
                ok = ShadersWork();
                if (ok && renderer) {
                    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
                    *renderer = name ? name : "";
                }
                if (ok && accelerated)
                    *accelerated = DriverSaysAccelerated(display);
                glXMakeContextCurrent(display, None, None, nullptr);
            }
            if (context)
                glXDestroyContext(display, context);
            if (pbuffer)
                glXDestroyPbuffer(display, pbuffer);
            ok = ok && CXErrorTrap::SyncAndTakeError(display) == 0;
        }
        if (configs)
            XFree(configs);
    }
    CXErrorTrap::CloseDisplay(display);
    return ok;
}

bool CGLPresenter::MakeContext(uint32_t window) {
    XWindowAttributes attributes;
    CXErrorTrap::TakeError(m_display);
    if (!XGetWindowAttributes(m_display, window, &attributes) ||
        CXErrorTrap::SyncAndTakeError(m_display) != 0)
        return false;
    const unsigned long visualId = XVisualIDFromVisual(attributes.visual);
    if (m_gl.context && visualId == m_gl.visualId) {
        m_contextWindow = window;
        return true;
    }
    DestroyContext();
    int count = 0;
    GLXFBConfig* configs =
        glXGetFBConfigs(m_display, XScreenNumberOfScreen(attributes.screen), &count);
    GLXFBConfig chosen = nullptr;
    bool chosenDouble = false;
    for (int i = 0; configs && i < count; ++i) {
        int id = 0, renderType = 0, drawableType = 0, doubleBuffer = 0;
        glXGetFBConfigAttrib(m_display, configs[i], GLX_VISUAL_ID, &id);
        glXGetFBConfigAttrib(m_display, configs[i], GLX_RENDER_TYPE, &renderType);
        glXGetFBConfigAttrib(m_display, configs[i], GLX_DRAWABLE_TYPE, &drawableType);
        glXGetFBConfigAttrib(m_display, configs[i], GLX_DOUBLEBUFFER, &doubleBuffer);
        if (static_cast<unsigned long>(id) != visualId || !(renderType & GLX_RGBA_BIT) ||
            !(drawableType & GLX_WINDOW_BIT))
            continue;
        if (!chosen || (doubleBuffer && !chosenDouble)) {
            chosen = configs[i];
            chosenDouble = doubleBuffer != 0;
        }
    }
    if (chosen)
        m_gl.context = glXCreateNewContext(m_display, chosen, GLX_RGBA_TYPE, nullptr, True);
    if (configs)
        XFree(configs);
    if (!m_gl.context || CXErrorTrap::SyncAndTakeError(m_display) != 0) {
        if (m_gl.context)
            glXDestroyContext(m_display, m_gl.context);
        m_gl.context = nullptr;
        return false;
    }
    g_contextsMade.fetch_add(1);
    m_gl.visualId = visualId;
    m_gl.doubleBuffered = chosenDouble;
    m_contextWindow = window;
    return true;
}

bool CGLPresenter::MakeObjects(int width, int height) {
    if (!m_gl.program) {
        m_gl.program = Link(kPictureShader);
        m_gl.textProgram = Link(kTextShader);
        if (!m_gl.program || !m_gl.textProgram)
            return false;
        glUseProgram(m_gl.program);
        glUniform1i(glGetUniformLocation(m_gl.program, "planeY"), 0);
        glUniform1i(glGetUniformLocation(m_gl.program, "planeU"), 1);
        glUniform1i(glGetUniformLocation(m_gl.program, "planeV"), 2);
        glUseProgram(m_gl.textProgram);
        glUniform1i(glGetUniformLocation(m_gl.textProgram, "coverage"), 0);
        const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        m_renderer = name ? name : "";
    }
    if (!m_gl.textures[0] || width != m_gl.textureW || height != m_gl.textureH) {
        if (m_gl.textures[0])
            glDeleteTextures(3, m_gl.textures);
        glGenTextures(3, m_gl.textures);
        for (int i = 0; i < 3; ++i) {
            const int w = i ? width / 2 : width, h = i ? height / 2 : height;
            SetupTexture(m_gl.textures[i], GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, w, h, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                         nullptr);
        }
        m_gl.textureW = width;
        m_gl.textureH = height;
    }
    return glGetError() == GL_NO_ERROR;
}

bool CGLPresenter::FollowWindow(uint32_t window) {
    if (window == m_followedWindow && !m_windowGone)
        return true;
    StopFollowingWindow();
    // The size is read after the events are asked for, so that no change after it is missed;
    // the changes before it that are still queued end with the size read.
    XSelectInput(m_display, window, StructureNotifyMask);
    Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(m_display, window, &root, &x, &y, &w, &h, &border, &depth) ||
        CXErrorTrap::TakeError(m_display) != 0)
        return false;
    m_followedWindow = window;
    m_windowGone = false;
    m_windowW = static_cast<int>(w);
    m_windowH = static_cast<int>(h);
    return true;
}

void CGLPresenter::StopFollowingWindow() {
    if (!m_followedWindow)
        return;
    // An error here only says that the window is gone already.
    XSelectInput(m_display, m_followedWindow, NoEventMask);
    CXErrorTrap::SyncAndTakeError(m_display);
    m_followedWindow = 0;
    m_windowGone = false;
}

void CGLPresenter::ReadWindowEvents() {
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == ConfigureNotify && event.xconfigure.window == m_followedWindow) {
            m_windowW = event.xconfigure.width;
            m_windowH = event.xconfigure.height;
        } else if (event.type == DestroyNotify && event.xdestroywindow.window == m_followedWindow) {
            m_windowGone = true;
        }
    }
}

int CGLPresenter::Draw(uint32_t window, const Planes& planes, int width, int height,
                       const UnitRect& crop, int flags, const Text* texts, int textCount) {
    if (!m_display || !window || !planes.y || !planes.u || !planes.v || width < 2 || height < 2 ||
        planes.strideY < width || planes.strideU < width / 2 || planes.strideV < width / 2 ||
        g_failDraws.load())
        return AVSHOW_ERR_DRAW_FAILED;
    // The window's size comes from its events on this connection: the server is asked only
    // when a window is drawn into for the first time.
    CXErrorTrap::TakeError(m_display);
    if (FollowWindow(window))
        ReadWindowEvents();
    if (m_followedWindow != window || m_windowGone) {
        DebugTrace("GL: window 0x%x is gone", window);
        return AVSHOW_ERR_DRAW_FAILED;
    }
    // A window keeps its visual: the context is checked against it only for a new window.
    if ((window != m_contextWindow || !m_gl.context) && !MakeContext(window)) {
        DebugTrace("GL: no context for window 0x%x", window);
        return AVSHOW_ERR_DRAW_FAILED;
    }
    const int drawnW = m_windowW, drawnH = m_windowH;
    int result = DrawOnce(window, &planes, width, height, crop, flags, texts, textCount);
    if (result != 0)
        return result;
    // The driver reads the window's size as it draws. A change that reached it before its
    // event reached us is seen now, the swap having waited for the server: the picture is
    // drawn again at the size the window has, from the textures it is in already.
    ReadWindowEvents();
    if (m_windowGone)
        return AVSHOW_ERR_DRAW_FAILED;
    if (m_windowW != drawnW || m_windowH != drawnH)
        result = DrawOnce(window, nullptr, width, height, crop, flags, texts, textCount);
    return result;
}

int CGLPresenter::DrawOnce(uint32_t window, const Planes* planes, int width, int height,
                           const UnitRect& crop, int flags, const Text* texts, int textCount) {
    if (!glXMakeCurrent(m_display, window, m_gl.context)) {
        const int error = CXErrorTrap::SyncAndTakeError(m_display);
        DebugTrace("GL: window 0x%x cannot be made current (X error %d)", window, error);
        return AVSHOW_ERR_DRAW_FAILED;
    }
    int result = 0;
    while (glGetError() != GL_NO_ERROR) {
    }
    if (!MakeObjects(width, height)) {
        DebugTrace("GL: shaders or textures cannot be made");
        result = AVSHOW_ERR_DRAW_FAILED;
    } else {
        // The planes: Y, then U and V at half size, uploaded unless they are in already. They
        // are bound either way: the texts take unit 0 after them.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int i = 0; i < 3; ++i) {
            glActiveTexture(GL_TEXTURE0 + i);
            glBindTexture(GL_TEXTURE_2D, m_gl.textures[i]);
            if (!planes)
                continue;
            const uint8_t* data[3] = {planes->y, planes->u, planes->v};
            const int strides[3] = {planes->strideY, planes->strideU, planes->strideV};
            glPixelStorei(GL_UNPACK_ROW_LENGTH, strides[i]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, i ? width / 2 : width, i ? height / 2 : height,
                            GL_LUMINANCE, GL_UNSIGNED_BYTE, data[i]);
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glActiveTexture(GL_TEXTURE0);

        const int windowW = m_windowW, windowH = m_windowH;
        glDisable(GL_BLEND);
        FrameProcParams aspect;
        aspect.width = width;
        aspect.height = height;
        aspect.flags = flags;
        PixelRect source, dest;
        ComputeAspectRects(aspect, windowW, windowH, &source, &dest);
        if (dest.IsEmpty()) {
            dest = {0, 0, windowW, windowH};
        } else {
            // Black bars beside the picture; a picture that fills the window covers it all.
            glViewport(0, 0, windowW, windowH);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glViewport(dest.left, windowH - dest.bottom, dest.Width(), dest.Height());
        glUseProgram(m_gl.program);
        DrawQuad(-1, 1, 1, -1, static_cast<float>(crop.left), static_cast<float>(crop.top),
                 static_cast<float>(crop.right), static_cast<float>(crop.bottom));
        DrawTexts(texts, textCount, width, height);
        glUseProgram(0);
        if (m_gl.doubleBuffered)
            glXSwapBuffers(m_display, window);
        else
            glFlush();
        if (glGetError() != GL_NO_ERROR)
            result = AVSHOW_ERR_DRAW_FAILED;
    }
    glXMakeCurrent(m_display, None, nullptr);
    if (ErrorOnceDone(m_display) != 0)
        result = AVSHOW_ERR_DRAW_FAILED;
    return result;
}

void CGLPresenter::DrawTexts(const Text* texts, int count, int width, int height) {
    if (count <= 0)
        return;
    if (static_cast<int>(m_gl.textTextures.size()) < count)
        m_gl.textTextures.resize(count);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(m_gl.textProgram);
    const GLint colour = glGetUniformLocation(m_gl.textProgram, "colour");
    for (int i = 0; i < count; ++i) {
        const Text& t = texts[i];
        TextTexture& tex = m_gl.textTextures[i];
        if (!t.bitmap || t.bitmap->width <= 0 || t.bitmap->height <= 0)
            continue;
        if (!tex.id) {
            glGenTextures(1, &tex.id);
            SetupTexture(tex.id, GL_LINEAR);
            tex.version = ~uint64_t{0};
        }
        glBindTexture(GL_TEXTURE_2D, tex.id);
        if (tex.version != t.version) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, t.bitmap->width, t.bitmap->height, 0,
                         GL_LUMINANCE, GL_UNSIGNED_BYTE, t.bitmap->alpha.data());
            tex.version = t.version;
            tex.width = t.bitmap->width;
            tex.height = t.bitmap->height;
        }
        glUniform3f(colour, (t.colour & 0xFF) / 255.0f, ((t.colour >> 8) & 0xFF) / 255.0f,
                    ((t.colour >> 16) & 0xFF) / 255.0f);
        const float x0 = -1.0f + 2.0f * t.x / width, x1 = -1.0f + 2.0f * (t.x + tex.width) / width;
        const float y0 = 1.0f - 2.0f * t.y / height, y1 = 1.0f - 2.0f * (t.y + tex.height) / height;
        DrawQuad(x0, y0, x1, y1, 0, 0, 1, 1);
    }
    glDisable(GL_BLEND);
}

void CGLPresenter::Release() {
    // Only a context that drew, on a connection without errors, is handed on.
    const bool clean = m_display && CXErrorTrap::SyncAndTakeError(m_display) == 0;
    if (m_display)
        StopFollowingWindow();
    if (clean && m_gl.context && m_gl.program) {
        KeptStore& all = Store();
        std::lock_guard<std::mutex> lock(all.lock);
        if (all.kept.size() < kMaxKept) {
            // The next owner numbers its texts afresh: each is uploaded again.
            for (TextTexture& t : m_gl.textTextures)
                t.version = ~uint64_t{0};
            Kept k;
            k.displayName = m_displayName;
            k.display = m_display;
            k.objects = std::move(m_gl);
            k.renderer = m_renderer;
            all.kept.push_back(std::move(k));
            m_display = nullptr;
            m_gl = ContextObjects{};
            m_contextWindow = 0;
            return;
        }
    }
    DestroyContext();
}

void CGLPresenter::DestroyContext() {
    if (!m_display || !m_gl.context) {
        m_gl = ContextObjects{};
        return;
    }
    // The textures and programs go with the context.
    glXDestroyContext(m_display, m_gl.context);
    CXErrorTrap::SyncAndTakeError(m_display);
    m_gl = ContextObjects{};
    m_contextWindow = 0;
}

void CGLPresenter::DropKept() {
    KeptStore& all = Store();
    std::vector<Kept> kept;
    {
        std::lock_guard<std::mutex> lock(all.lock);
        kept.swap(all.kept);
    }
    for (Kept& k : kept) {
        CGLPresenter owner;
        if (ServerClosed(k.display)) {
            std::lock_guard<std::mutex> lock(all.lock);
            all.lost.push_back(k.display);
            continue;
        }
        owner.m_display = k.display;
        owner.m_gl = std::move(k.objects);
        owner.DestroyContext();
        // The owner's destructor closes the connection.
    }
}

int CGLPresenter::KeptForTesting() {
    const std::string name = XDisplayName(nullptr);
    KeptStore& all = Store();
    std::lock_guard<std::mutex> lock(all.lock);
    int count = 0;
    for (const Kept& k : all.kept)
        count += k.displayName == name;
    return count;
}

int CGLPresenter::ContextsMadeForTesting() {
    return g_contextsMade.load();
}
