#pragma once

#include <cstdint>
#include <vector>

// Mirror and rotation flags of a draw window (the bits of _AVSHOW_DWSetMirrorMode).
constexpr int kFlagMirrorLR = 1;
constexpr int kFlagRotate180 = 2;
constexpr int kFlagRotate90 = 4;
constexpr int kFlagRotate270 = 8;
constexpr int kFlagMirrorUD = 16;
constexpr int kFlagKeepAspect = 32;

// The largest picture side the displayers accept (recorders give at most 4K).
constexpr int kMaxPictureSide = 8192;

// A rectangle in per mille (0 to 1000) of the frame.
struct MosaicRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// A rectangle in pixels.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

// A rectangle in fractions (0 to 1) of the shown picture.
struct UnitRect {
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;
};

// Everything one picture needs on its way through the processor; filled by the displayer.
struct FrameProcParams {
    uint32_t window = 0;
    int width = 0;
    int height = 0;
    uint8_t* bufferA = nullptr;  // width * height * 3 bytes each, owned by the displayer
    uint8_t* bufferB = nullptr;
    int flags = 0;

    int dragActive = 0;
    int dragStartX = 0, dragStartY = 0;
    int dragCurrentX = 0, dragCurrentY = 0;
    int zoomLevel = 1;
    int originX = 0, originY = 0;

    MosaicRect pending;
    int pendingValid = 0;
    std::vector<MosaicRect> mosaics;  // a copy of the stored list
    int blockWidth = 16;
    int blockHeight = 16;

    int rclickX = 0, rclickY = 0, selected = -1;  // carried, not used here
    int splitScreen = 0;                          // carried, not used here

    // The picture as decoded; `SetPicture` also sets the size and makes the destination
    // pitch its width.
    void SetPicture(int w, int h, const uint8_t* y, int strideYIn, const uint8_t* u, int strideUIn,
                    const uint8_t* v, int strideVIn);
    const uint8_t* srcY = nullptr;
    int strideY = 0;
    const uint8_t* srcU = nullptr;
    int strideU = 0;
    const uint8_t* srcV = nullptr;
    int strideV = 0;

    // Destination in the YV12 layout: Y rows of dstPitch bytes, then V and U rows of
    // dstPitch / 2 bytes. When dst is null the result stays in the work buffer that
    // `processed` names.
    int dstPitch = 0;
    uint8_t* dst = nullptr;
    const uint8_t* processed = nullptr;

    PixelRect crop;       // zoom crop in frame pixels
    bool zoomed = false;  // false: the stretch reads the whole picture
    UnitRect shownCrop;   // the crop after rotation and mirror: what the stretch reads
};

// The single rotation and single mirror that apply for a set of flags.
int RotationOf(int flags);
int MirrorOf(int flags);

// Maps a point in per mille of the shown picture to per mille of the frame.
void MapViewPoint(int originX, int originY, int level, int flags, int* x, int* y);
void MapViewRect(int originX, int originY, int level, int flags, MosaicRect* rect);
// Maps a point in fractions of the frame to fractions of the shown (rotated, mirrored)
// picture.
void MapFrameToShown(int flags, double* x, double* y);

// The zoom percentage of a level (2..8 -> 200..800, 101..799 unchanged), 0 when not zoomed.
int ZoomPercent(int level);
// The visible span in per mille for a zoomed level.
int ZoomSpan(int level);

void ComputeCrop(FrameProcParams& params);
void ProcessFrame(FrameProcParams& params);
// Stretches the `crop` (pixels, even corners) of a YV12 picture of width x height (pitch =
// width) over the whole of `dst`, a picture of the same size and layout; nearest samples.
void StretchCropToFrame(const uint8_t* src, int width, int height, const PixelRect& crop,
                        uint8_t* dst);
// Letterbox: the source is always the whole picture; the destination is empty unless the
// aspect flag is set and the client area differs in shape from the picture.
void ComputeAspectRects(const FrameProcParams& params, int clientWidth, int clientHeight,
                        PixelRect* source, PixelRect* destination);

// Pixelates one rectangle (pixels) of the planes in `dst` (YV12 layout, pitch `pitch`)
// sampling the source planes.
void PixelateRect(const FrameProcParams& params, uint8_t* dst, int pitch, PixelRect rect);
