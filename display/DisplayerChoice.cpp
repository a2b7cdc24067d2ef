/*
 * Turns the environment value and the start-up OpenGL probe into a displayer choice, together with
 * a reason for the log. ReadDisplayerRequest reads the value into a request. ChooseDisplayer
 * weighs that request against the probe, and in the automatic case uses IsSoftwareRenderer and the
 * driver's own acceleration answer.
 */
#include "DisplayerChoice.h"

#include <algorithm>
#include <cctype>

#include "AVShow.h"

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    // Each char goes through unsigned char before tolower, which is undefined for negative values
    // other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string Quoted(const std::string& renderer) {
    return "\"" + renderer + "\"";
}

}  // namespace

bool IsSoftwareRenderer(std::string_view renderer) {
    // Mesa's rasterisers (llvmpipe, softpipe, the classic swrast, which names itself
    // "Software Rasterizer", and the old Xlib driver), Google's SwiftShader and the
    // generic drivers other systems fall back to.
    static const char* const kNames[] = {
        "llvmpipe", "softpipe",       "swrast",      "software rasterizer",   "swiftshader",
        "mesa x11", "mesa offscreen", "gdi generic", "microsoft basic render"};
    const std::string lower = Lower(renderer);
    // A substring match anywhere in the lower-cased name, so "SwiftShader Device" counts through
    // "swiftshader".
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [&](const char* name) { return lower.find(name) != std::string::npos; });
}

DisplayerRequest ReadDisplayerRequest(const char* environmentValue) {
    // Unset and empty both leave the choice to the probe; "0" asks for OpenGL, and every other
    // value, "1" included, forces software.
    if (!environmentValue || !*environmentValue)
        return DisplayerRequest::Automatic;
    return std::string_view(environmentValue) == "0" ? DisplayerRequest::OpenGL
                                                     : DisplayerRequest::Software;
}

DisplayerChoice ChooseDisplayer(DisplayerRequest request, const OpenGLProbe& probe) {
    const std::string variable = AVSHOW_ENV_SOFTWARE;
    if (request == DisplayerRequest::Software)
        return {true, "forced by " + variable + " (" + variable + "=0 asks for OpenGL)"};
    // When OpenGL was asked for but no context could be made, the software displayer is still
    // chosen; only the reason differs.
    if (!probe.contextMade) {
        const std::string why = "no OpenGL context with our shaders could be made on the X display";
        return {true, request == DisplayerRequest::OpenGL
                          ? variable + "=0 asks for OpenGL, but " + why
                          : why};
    }
    // A driver that says it does not accelerate counts as software even under an unknown name;
    // with -1 the name alone decides.
    const bool softwareRenderer = IsSoftwareRenderer(probe.renderer) || probe.accelerated == 0;
    const std::string renderer = "OpenGL renderer " + Quoted(probe.renderer);
    if (request == DisplayerRequest::OpenGL)
        return {false, "asked for by " + variable + "=0; " + renderer +
                           (softwareRenderer ? " is a software rasteriser" : "")};
    // Drawing through a software rasteriser costs more CPU than the software displayer,
    // which has the same zoom, drag and mosaics.
    if (softwareRenderer)
        return {true, renderer +
                          " is a software rasteriser, where the software displayer costs "
                          "less CPU (" +
                          variable + "=0 asks for OpenGL)"};
    return {false, renderer +
                       (probe.accelerated == 1 ? " draws with the graphics card"
                                               : " is not a known software rasteriser") +
                       " (" + variable + "=1 forces the software displayer)"};
}
