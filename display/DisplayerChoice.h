#pragma once

#include <string>
#include <string_view>

// Which displayer the library's draw windows use, decided once at start-up from the
// environment and from the OpenGL context made there. Where that context is a software
// rasteriser, drawing through it costs more CPU than the software displayer does, which has
// the same digital zoom, drag and mosaics: the software displayer is chosen there.
struct DisplayerChoice {
    bool software = false;
    // Why, in words for the log.
    std::string reason;
};

// What start-up learnt from its off-screen OpenGL context.
struct OpenGLProbe {
    bool contextMade = false;
    // GL_RENDERER of the context; empty when none was made.
    std::string renderer;
    // The driver's own answer to whether it draws with a graphics card: 1 yes, 0 no, -1 when
    // it gives none (GLX_MESA_query_renderer is not offered).
    int accelerated = -1;
};

// True for the renderer names of known software rasterisers (llvmpipe, softpipe, swrast and
// the like), whatever their case.
bool IsSoftwareRenderer(std::string_view renderer);

// Whether the environment value (the variable's value, nullptr when it is not set) lets the
// OpenGL context decide, forces the software displayer ("1" or any other value but "0") or
// asks for OpenGL ("0").
enum class DisplayerRequest { Automatic, Software, OpenGL };
DisplayerRequest ReadDisplayerRequest(const char* environmentValue);

// The displayer for the request and what the probe found. Left to itself, OpenGL is chosen
// only where a context was made on a graphics card (or one not known to be a software
// rasteriser); asked for, wherever a context was made: when OpenGL is asked for and none can be
// made, the software displayer is used all the same. A forced software displayer needs no probe.
DisplayerChoice ChooseDisplayer(DisplayerRequest request, const OpenGLProbe& probe);
