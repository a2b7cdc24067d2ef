// What one picture costs when drawn through OpenGL into a real X window: a 1280x720 picture
// into a 640x360 window, step by step from the least a draw can do to our whole draw. Each case
// adds one step to the one before:
//   a_current      make the context current on the window and release it
//   b_clear_swap   + clear and swap
//   c_rgba_quad    + one RGBA texture drawn over the window, nothing uploaded
//   d_plane_quad   the three-plane picture quad with the colour conversion instead, nothing
//   uploaded e_uploads      + the three planes uploaded f_presenter    our presenter's whole draw
//   (CGLPresenter::Draw) g_displayer    the displayer's whole draw (D3DDisplayer::DrawYUV)
// Counters per picture: cpu_ms (the whole process), x_server_ms (the X server's own CPU) and
// wall_ms. Run under X (scripts/xvfb.sh). With the software rasteriser, the first cases give
// the floor the driver sets, whatever we do.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchXServer.h"
#include "D3DDisplayer.h"
#include "GLPresenter.h"
#include "TestWindow.h"

namespace {

constexpr int kPictureW = 1280, kPictureH = 720;
constexpr int kWindowW = 640, kWindowH = 360;

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// A picture with detail in every plane.
struct Picture {
    std::vector<uint8_t> y, u, v;
    Picture() : y(static_cast<size_t>(kPictureW) * kPictureH), u(y.size() / 4), v(y.size() / 4) {
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = static_cast<uint8_t>(16 + i * 7 % 219);
        for (size_t i = 0; i < u.size(); ++i) {
            u[i] = static_cast<uint8_t>(16 + i * 3 % 224);
            v[i] = static_cast<uint8_t>(16 + i * 5 % 224);
        }
    }
};

// One texture drawn as it stands: the least a textured quad asks of the rasteriser.
const char* const kRgbaFragment =
    "#version 110\n"
    "uniform sampler2D picture;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(picture, uv); }\n";

GLuint Program(const char* fragment) {
    const auto compile = [](GLenum type, const char* source) {
        GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    };
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, CGLPresenter::VertexShaderSource()));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "texcoord");
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok ? program : 0;
}

GLuint Texture(GLenum format, int w, int h) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const std::vector<uint8_t> grey(static_cast<size_t>(w) * h * 4, 128);
    glTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, format, GL_UNSIGNED_BYTE, grey.data());
    return id;
}

// A mapped 640x360 window and, for the steps below our presenter, a connection and a context
// of its own, made as the presenter makes its own: from the configuration of the window's
// visual, double-buffered.
class GLWindow {
public:
    GLWindow() {
        // As the presenter does before its first connection: the software rasteriser draws in
        // the drawing thread.
        setenv("LP_NUM_THREADS", "0", 0);
        m_display = XOpenDisplay(nullptr);
    }
    ~GLWindow() {
        if (m_context) {
            glXMakeCurrent(m_display, None, nullptr);
            glXDestroyContext(m_display, m_context);
        }
        if (m_display)
            XCloseDisplay(m_display);
    }
    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    bool Ok() const { return m_display && m_window.Ok(); }
    Display* display() const { return m_display; }
    Window window() const { return m_window.Id(); }

    // The context of the window's visual; null when there is none.
    GLXContext Context() {
        if (m_context || !m_display)
            return m_context;
        XWindowAttributes attributes;
        XGetWindowAttributes(m_display, window(), &attributes);
        const VisualID visual = XVisualIDFromVisual(attributes.visual);
        int count = 0;
        GLXFBConfig* configs = glXGetFBConfigs(m_display, DefaultScreen(m_display), &count);
        GLXFBConfig chosen = nullptr;
        for (int i = 0; configs && i < count && !chosen; ++i) {
            int id = 0, drawable = 0, doubleBuffer = 0;
            glXGetFBConfigAttrib(m_display, configs[i], GLX_VISUAL_ID, &id);
            glXGetFBConfigAttrib(m_display, configs[i], GLX_DRAWABLE_TYPE, &drawable);
            glXGetFBConfigAttrib(m_display, configs[i], GLX_DOUBLEBUFFER, &doubleBuffer);
            if (static_cast<VisualID>(id) == visual && (drawable & GLX_WINDOW_BIT) && doubleBuffer)
                chosen = configs[i];
        }
        if (chosen)
            m_context = glXCreateNewContext(m_display, chosen, GLX_RGBA_TYPE, nullptr, True);
        if (configs)
            XFree(configs);
        return m_context;
    }

private:
    Display* m_display = nullptr;
    TestWindow m_window{kWindowW, kWindowH};
    GLXContext m_context = nullptr;
};

enum Step { kCurrent, kClearSwap, kRgbaQuad, kPlaneQuad, kUploads, kPresenter, kDisplayer };

// Times `draw` once per iteration and reports the process's and the X server's CPU and the
// wall time per picture; everything the X server was sent is done before the clocks stop.
template <typename Draw>
void TimePictures(benchmark::State& state, Display* display, Draw draw) {
    draw();  // first-use work (context, textures, shaders) stays out of the figures
    XSync(display, False);
    const double cpu0 = ProcessCpuSeconds(), server0 = benchxserver::XServerCpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    for (auto _ : state)
        draw();
    XSync(display, False);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = (ProcessCpuSeconds() - cpu0) / n * 1e3;
    state.counters["x_server_ms"] = (benchxserver::XServerCpuSeconds() - server0) / n * 1e3;
    state.counters["wall_ms"] = wall / n * 1e3;
}

// The window covered by the whole texture: corner and texture coordinate interleaved.
void DrawQuad() {
    const GLfloat vertices[] = {-1, 1, 0, 0, 1, 1, 1, 0, -1, -1, 0, 1, 1, -1, 1, 1};
    const GLsizei stride = 4 * sizeof(GLfloat);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, vertices);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, vertices + 2);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// The steps below our presenter, each with the ones before it.
void BareSteps(benchmark::State& state, GLWindow& w, Step step, const Picture& pic) {
    Display* display = w.display();
    const Window window = w.window();
    GLXContext context = w.Context();
    if (!context || !glXMakeCurrent(display, window, context)) {
        state.SkipWithError("no GL context for the window");
        return;
    }
    const GLuint rgbaProgram = Program(kRgbaFragment),
                 planesProgram = Program(CGLPresenter::PictureShaderSource());
    const GLuint rgba = Texture(GL_RGBA, kPictureW, kPictureH);
    GLuint planes[3];
    for (int i = 0; i < 3; ++i) {
        planes[i] =
            Texture(GL_LUMINANCE, i ? kPictureW / 2 : kPictureW, i ? kPictureH / 2 : kPictureH);
    }
    glUseProgram(planesProgram);
    glUniform1i(glGetUniformLocation(planesProgram, "planeY"), 0);
    glUniform1i(glGetUniformLocation(planesProgram, "planeU"), 1);
    glUniform1i(glGetUniformLocation(planesProgram, "planeV"), 2);
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(GL_TEXTURE0 + i);
        glBindTexture(GL_TEXTURE_2D, planes[i]);
    }
    glActiveTexture(GL_TEXTURE0);
    glXMakeCurrent(display, None, nullptr);
    if (!rgbaProgram || !planesProgram) {
        state.SkipWithError("shaders do not link");
        return;
    }
    const uint8_t* data[3] = {pic.y.data(), pic.u.data(), pic.v.data()};
    TimePictures(state, display, [&] {
        glXMakeCurrent(display, window, context);
        if (step >= kClearSwap) {
            glViewport(0, 0, kWindowW, kWindowH);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        if (step == kRgbaQuad) {
            glUseProgram(rgbaProgram);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, rgba);
            DrawQuad();
            glBindTexture(GL_TEXTURE_2D, planes[0]);
        } else if (step >= kPlaneQuad) {
            glUseProgram(planesProgram);
            if (step >= kUploads) {
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                for (int i = 0; i < 3; ++i) {
                    glActiveTexture(GL_TEXTURE0 + i);
                    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, i ? kPictureW / 2 : kPictureW,
                                    i ? kPictureH / 2 : kPictureH, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                                    data[i]);
                }
                glActiveTexture(GL_TEXTURE0);
            }
            DrawQuad();
        }
        if (step >= kClearSwap)
            glXSwapBuffers(display, window);
        glXMakeCurrent(display, None, nullptr);
    });
    glXMakeCurrent(display, window, context);
    glDeleteTextures(1, &rgba);
    glDeleteTextures(3, planes);
    glDeleteProgram(rgbaProgram);
    glDeleteProgram(planesProgram);
    glXMakeCurrent(display, None, nullptr);
}

void BM_GLDrawSteps(benchmark::State& state, Step step) {
    GLWindow w;
    if (!w.Ok()) {
        state.SkipWithError("no X display");
        return;
    }
    const Picture pic;
    if (step < kPresenter) {
        BareSteps(state, w, step, pic);
        return;
    }
    const auto window = static_cast<uint32_t>(w.window());
    if (step == kPresenter) {
        CGLPresenter presenter;
        if (!presenter.Open()) {
            state.SkipWithError("no GLX");
            return;
        }
        const CGLPresenter::Planes planes{pic.y.data(),  kPictureW,    pic.u.data(),
                                          kPictureW / 2, pic.v.data(), kPictureW / 2};
        int failed = 0;
        TimePictures(state, w.display(), [&] {
            failed |= presenter.Draw(window, planes, kPictureW, kPictureH, UnitRect{0, 0, 1, 1}, 0,
                                     nullptr, 0);
        });
        if (failed)
            state.SkipWithError("the presenter failed to draw");
        return;
    }
    D3DDisplayer displayer;
    if (displayer.Init(window, 0, 0) != 0 || displayer.Init(0, kPictureW, kPictureH) != 0) {
        state.SkipWithError("the displayer cannot start");
        return;
    }
    int failed = 0;
    TimePictures(state, w.display(), [&] {
        failed |= displayer.DrawYUV(pic.y.data(), kPictureW, pic.u.data(), kPictureW / 2,
                                    pic.v.data(), kPictureW / 2);
    });
    if (failed)
        state.SkipWithError("the displayer failed to draw");
}

const bool g_registered = [] {
    const std::pair<const char*, Step> steps[] = {
        {"a_current", kCurrent},      {"b_clear_swap", kClearSwap}, {"c_rgba_quad", kRgbaQuad},
        {"d_plane_quad", kPlaneQuad}, {"e_uploads", kUploads},      {"f_presenter", kPresenter},
        {"g_displayer", kDisplayer}};
    for (const auto& [name, step] : steps)
        benchmark::RegisterBenchmark((std::string("BM_GLDrawSteps/") + name).c_str(),
                                     BM_GLDrawSteps, step)
            ->MinTime(2)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
