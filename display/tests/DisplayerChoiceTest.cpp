// The choice between the OpenGL and the software displayer: renderer names and the
// environment against the displayer chosen and the reason given for it.
#include "DisplayerChoice.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayerChoice, RendererNames) {
    struct Case {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"swrast", true},
        {"Google SwiftShader", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"Mesa X11", true},
        {"LLVMPIPE", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"NVIDIA GeForce GTX 1050/PCIe/SSE2", false},
        {"virgl (Mesa Intel(R) UHD Graphics 620)", false},
        {"", false},
    };
    // As the cases show, known rasteriser names count in any letter case and even when wrapped in
    // another driver's name, as zink's is. A bare LLVM version, as in the Radeon name, does not
    // count, nor does a hardware name wrapped by virgl, nor an empty name.
    for (const Case& c : cases)
        EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

TEST(DisplayerChoice, EnvironmentValues) {
    // Only an unset or empty value leaves the choice automatic, and only exactly "0" asks for
    // OpenGL. Any other text, even "00" or "yes", asks for the software displayer.
    EXPECT_EQ(ReadDisplayerRequest(nullptr), DisplayerRequest::Automatic);
    EXPECT_EQ(ReadDisplayerRequest(""), DisplayerRequest::Automatic);
    EXPECT_EQ(ReadDisplayerRequest("0"), DisplayerRequest::OpenGL);
    EXPECT_EQ(ReadDisplayerRequest("1"), DisplayerRequest::Software);
    EXPECT_EQ(ReadDisplayerRequest("yes"), DisplayerRequest::Software);
    EXPECT_EQ(ReadDisplayerRequest("00"), DisplayerRequest::Software);
}

TEST(DisplayerChoice, RendererAndEnvironmentGiveTheDisplayerAndItsReason) {
    // The default probe gives the no-context reason. The others give availability, the renderer
    // name and the driver's own answer: 0 picks software and 1 picks OpenGL whatever the name,
    // while -1 leaves the choice to the name.
    const OpenGLProbe none;
    const OpenGLProbe llvmpipe{true, "llvmpipe (LLVM 15.0.6, 256 bits)", 0};
    const OpenGLProbe card{true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 1};
    const OpenGLProbe unnamed{true, "Some Future Card", -1};
    // A driver that says it draws without a card, whatever its name.
    const OpenGLProbe unknownSoftware{true, "Some Future Rasteriser", 0};
    struct Case {
        const char* environment;
        // Held by reference, so each case names one of the probes above.
        const OpenGLProbe& probe;
        bool software;
        const char* reason;  // a part of the reason
    } cases[] = {
        // The software displayer costs less CPU than a software rasteriser.
        {nullptr, llvmpipe, true,
         "OpenGL renderer \"llvmpipe (LLVM 15.0.6, 256 bits)\" is a software rasteriser, where "
         "the software displayer costs less CPU (KORVANE_SOFTWARE_DISPLAY=0 asks for OpenGL)"},
        {"", unknownSoftware, true, "\"Some Future Rasteriser\" is a software rasteriser"},
        {nullptr, card, false,
         "\"Mesa Intel(R) UHD Graphics 620 (KBL GT2)\" draws with the "
         "graphics card"},
        {nullptr, unnamed, false, "\"Some Future Card\" is not a known software rasteriser"},
        {nullptr, none, true, "no OpenGL context"},
        {"1", llvmpipe, true, "forced by KORVANE_SOFTWARE_DISPLAY"},
        {"1", card, true, "forced by KORVANE_SOFTWARE_DISPLAY"},
        {"1", none, true, "forced by KORVANE_SOFTWARE_DISPLAY"},
        {"0", llvmpipe, false,
         "asked for by KORVANE_SOFTWARE_DISPLAY=0; OpenGL renderer "
         "\"llvmpipe (LLVM 15.0.6, 256 bits)\" is a software rasteriser"},
        {"0", card, false, "asked for by KORVANE_SOFTWARE_DISPLAY=0"},
        {"0", none, true, "KORVANE_SOFTWARE_DISPLAY=0 asks for OpenGL, but no OpenGL context"},
    };
    // An explicit "0" still gives the software displayer when there is no context, and the reason
    // says so. Every other "0" case gets OpenGL even on a software rasteriser.
    for (const Case& c : cases) {
        const DisplayerChoice choice =
            ChooseDisplayer(ReadDisplayerRequest(c.environment), c.probe);
        // An unset environment is labelled "(unset)" in failure messages, since the environment
        // pointer may be null.
        const std::string where =
            std::string(c.environment ? c.environment : "(unset)") + " / " + c.probe.renderer;
        EXPECT_EQ(choice.software, c.software) << where;
        // The expected reason is searched for as a substring, so each case needs only the part of
        // the reason it checks.
        EXPECT_NE(choice.reason.find(c.reason), std::string::npos)
            << where << ": " << choice.reason;
    }
}

}  // namespace
