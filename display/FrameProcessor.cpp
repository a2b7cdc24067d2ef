/*
 * Carries a YV12 picture through a draw window's view. ComputeCrop turns the zoom level, origin
 * and any drag into an even-cornered pixel crop and its place in the shown picture. ProcessFrame
 * copies that crop into buffer A, pixelates the mosaics inside it, then rotates and mirrors by
 * passing the picture between buffers A and B. The Map functions convert operator points between
 * shown picture and frame, undoing mirror then rotation, the reverse of the order ProcessFrame
 * applies them.
 */
#include "FrameProcessor.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// One plane of a YV12 picture: Y, then V, then U.
struct Plane {
    uint8_t* data;
    int pitch;
    int width;
    int height;
};

// For pitch p and height h, V starts at p*h and U at p*h*5/4, each with half pitch, width and
// height; for 1920 x 1080 these are 2073600 and 2592000.
void YV12Planes(uint8_t* base, int pitch, int width, int height, Plane planes[3]) {
    planes[0] = {base, pitch, width, height};
    planes[1] = {base + pitch * height, pitch / 2, width / 2, height / 2};
    planes[2] = {base + pitch * height * 5 / 4, pitch / 2, width / 2, height / 2};
}

// The rotated picture is scaled to fill the same frame: the ratio r = width / height of
// the whole picture applies to the chroma planes too.
void RotatePlane(const Plane& in, Plane& out, int rotation, int64_t fullW, int64_t fullH) {
    // The output keeps the input's width and height. For 90 and 270 degrees, output (x, y) reads
    // input row x*fullH/fullW and column y*fullW/fullH, reversed by direction; with 1920 x 1080,
    // luma x = 1919 and chroma x = 959 give rows 1079 and 539, so both planes stretch alike.
    const int w = in.width, h = in.height;
    if (rotation == kFlagRotate180) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = in.data + (h - 1 - y) * in.pitch;
            uint8_t* d = out.data + y * out.pitch;
            for (int x = 0; x < w; ++x)
                d[x] = s[w - 1 - x];
        }
        return;
    }
    std::vector<int> rowOffset(w);
    for (int x = 0; x < w; ++x) {
        int row = static_cast<int>(x * fullH / fullW);
        if (rotation == kFlagRotate90)
            row = h - 1 - row;
        rowOffset[x] = Clamp(row, 0, h - 1) * in.pitch;
    }
    for (int y = 0; y < h; ++y) {
        int col = static_cast<int>(y * fullW / fullH);
        if (rotation == kFlagRotate270)
            col = w - 1 - col;
        col = Clamp(col, 0, w - 1);
        const uint8_t* s = in.data + col;
        uint8_t* d = out.data + y * out.pitch;
        for (int x = 0; x < w; ++x)
            d[x] = s[rowOffset[x]];
    }
}

void MirrorPlane(const Plane& in, Plane& out, int mirror) {
    const int w = in.width, h = in.height;
    for (int y = 0; y < h; ++y) {
        if (mirror == kFlagMirrorUD) {
            std::memcpy(out.data + y * out.pitch, in.data + (h - 1 - y) * in.pitch, w);
            continue;
        }
        const uint8_t* s = in.data + y * in.pitch;
        uint8_t* d = out.data + y * out.pitch;
        for (int x = 0; x < w; ++x)
            d[x] = s[w - 1 - x];
    }
}

// Only the crop's rows and columns are written; the rest of `out` keeps what it held.
void CopyWindow(const uint8_t* src, int srcStride, Plane& out, const PixelRect& r) {
    for (int y = r.top; y < r.bottom; ++y)
        std::memcpy(out.data + y * out.pitch + r.left,
                    src + static_cast<ptrdiff_t>(y) * srcStride + r.left, r.Width());
}

// Fills [l, r) of one row in runs: up to the first block boundary a, whole blocks up to the
// last boundary z, then the rest; every run takes the source sample at its start rounded
// down to the block.
void FillRow(uint8_t* d, const uint8_t* s, int l, int r, int a, int z, int block) {
    auto fill = [&](int from, int to) {
        if (from >= to)
            return;
        std::memset(d + from, s[(from / block) * block], to - from);
    };
    // Each run copies one sample. With block 16, l = 5 and r = 40, a = 16 and z = 32 give runs
    // [5,16), [16,32) and [32,40), filled from samples 0, 16 and 32. For a rectangle inside one
    // block (l = 3, r = 10), a = 16 exceeds z = 0, so only the first run fills.
    fill(l, std::min(a, r));
    for (int c = a; c < z; c += block)
        fill(c, std::min(c + block, z));
    fill(std::max(z, a), r);
}

}  // namespace

void FrameProcParams::SetPicture(int w, int h, const uint8_t* y, int strideYIn, const uint8_t* u,
                                 int strideUIn, const uint8_t* v, int strideVIn) {
    width = w;
    height = h;
    srcY = y;
    strideY = strideYIn;
    srcU = u;
    strideU = strideUIn;
    srcV = v;
    strideV = strideVIn;
    dstPitch = w;
}

int RotationOf(int flags) {
    // Only one rotation applies: with several bits set, 90 wins over 180 and 180 over 270;
    // likewise, left-right wins over upside-down.
    if (flags & kFlagRotate90)
        return kFlagRotate90;
    if (flags & kFlagRotate180)
        return kFlagRotate180;
    if (flags & kFlagRotate270)
        return kFlagRotate270;
    return 0;
}

int MirrorOf(int flags) {
    if (flags & kFlagMirrorLR)
        return kFlagMirrorLR;
    if (flags & kFlagMirrorUD)
        return kFlagMirrorUD;
    return 0;
}

int ZoomPercent(int level) {
    if (level >= 2 && level <= 8)
        return level * 100;
    if (level >= 101 && level <= 799)
        return level;
    return 0;
}

int ZoomSpan(int level) {
    int percent = ZoomPercent(level);
    // The span is the shown width in per mille: level 4 gives 400% and 250, level 150 gives 666,
    // and no zoom gives 1000.
    return percent ? 100000 / percent : 1000;
}

void MapViewPoint(int originX, int originY, int level, int flags, int* px, int* py) {
    int x = *px, y = *py;
    // The picture is rotated first and mirrored last, so the mirror is undone first.
    switch (MirrorOf(flags)) {
        case kFlagMirrorLR:
            x = 1000 - x;
            break;
        case kFlagMirrorUD:
            y = 1000 - y;
            break;
    }
    int t;
    // Undoing 90 degrees turns shown (100, 200) into (200, 900); level 2 with origin (250, 0) then
    // gives frame (350, 450).
    switch (RotationOf(flags)) {
        case kFlagRotate90:
            t = x, x = y, y = 1000 - t;
            break;
        case kFlagRotate180:
            x = 1000 - x, y = 1000 - y;
            break;
        case kFlagRotate270:
            t = x, x = 1000 - y, y = t;
            break;
    }
    if (level >= 2 && level <= 8) {
        x = x / level + originX;
        y = y / level + originY;
    } else if (level >= 101 && level <= 799) {
        x = x * 100 / level + originX;
        y = y * 100 / level + originY;
    }
    *px = x;
    *py = y;
}

void MapViewRect(int originX, int originY, int level, int flags, MosaicRect* rect) {
    MapViewPoint(originX, originY, level, flags, &rect->left, &rect->top);
    MapViewPoint(originX, originY, level, flags, &rect->right, &rect->bottom);
}

// The inverse of MapViewPoint's rotation and mirror, in fractions, with rotation first as
// ProcessFrame applies it; under 90 degrees, frame (0.2, 0.3) is shown at (0.7, 0.2).
void MapFrameToShown(int flags, double* px, double* py) {
    double x = *px, y = *py, t;
    switch (RotationOf(flags)) {
        case kFlagRotate90:
            t = x, x = 1 - y, y = t;
            break;
        case kFlagRotate180:
            x = 1 - x, y = 1 - y;
            break;
        case kFlagRotate270:
            t = x, x = y, y = 1 - t;
            break;
    }
    switch (MirrorOf(flags)) {
        case kFlagMirrorLR:
            x = 1 - x;
            break;
        case kFlagMirrorUD:
            y = 1 - y;
            break;
    }
    *px = x;
    *py = y;
}

void ComputeCrop(FrameProcParams& p) {
    const int w = p.width, h = p.height;
    p.crop = {0, 0, w, h};
    p.zoomed = false;
    p.shownCrop = UnitRect{};
    int percent = p.zoomLevel >= 2 && p.zoomLevel <= 8 ? p.zoomLevel * 100 : p.zoomLevel;
    if (percent < 101 || percent > 800 || w <= 0 || h <= 0)
        return;
    const int s = 100000 / percent;
    int ox = p.originX, oy = p.originY;
    // A drag in progress moves the view by start minus current, clamped so the span stays inside
    // the frame, without changing the stored origin.
    if (p.dragActive) {
        ox = Clamp(p.originX + p.dragStartX - p.dragCurrentX, 0, 1000 - s);
        oy = Clamp(p.originY + p.dragStartY - p.dragCurrentY, 0, 1000 - s);
    }
    ox = Clamp(ox, 0, 1000 - s);
    oy = Clamp(oy, 0, 1000 - s);
    PixelRect c;
    // For 1920 x 1080 at level 2 with origin (300, 300), s = 500 and the crop runs from 576 to
    // 1536 across and from 324 to 864 down.
    c.left = static_cast<int>(int64_t{w} * ox / 1000);
    c.right = c.left + static_cast<int>(int64_t{w} * 100 / percent);
    c.top = static_cast<int>(int64_t{h} * oy / 1000);
    c.bottom = c.top + static_cast<int>(int64_t{h} * 100 / percent);
    // Even corners keep the halved chroma crop aligned with luma: a left of 639 becomes 638, and a
    // right of 1599 becomes 1600.
    c.left &= ~1;
    c.top &= ~1;
    c.right += c.right & 1;
    c.bottom += c.bottom & 1;
    // Evening may push the far edge one pixel out; slide the window back inside.
    if (c.right > w) {
        c.left = std::max(0, c.left - (c.right - w));
        c.right = w;
    }
    if (c.bottom > h) {
        c.top = std::max(0, c.top - (c.bottom - h));
        c.bottom = h;
    }
    p.crop = c;
    p.zoomed = true;

    // Min and max reorder the mapped corners, since rotation and mirror can swap which corner is
    // which.
    double x0 = double(c.left) / w, y0 = double(c.top) / h;
    double x1 = double(c.right) / w, y1 = double(c.bottom) / h;
    MapFrameToShown(p.flags, &x0, &y0);
    MapFrameToShown(p.flags, &x1, &y1);
    p.shownCrop = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

void PixelateRect(const FrameProcParams& p, uint8_t* dst, int pitch, PixelRect r) {
    // Block sizes of zero or less fall back to 16; a is the first block boundary at or after left,
    // and z the last at or before right.
    const int bw = p.blockWidth > 0 ? p.blockWidth : 16;
    const int bh = p.blockHeight > 0 ? p.blockHeight : 16;
    const int a = (r.left + bw - 1) / bw * bw;
    const int z = r.right / bw * bw;
    for (int row = r.top; row < r.bottom; ++row) {
        // Each row reads the source row at the top of its block, so every block takes its top-left
        // source sample, not the buffer's pixel.
        const uint8_t* s = p.srcY + static_cast<ptrdiff_t>(row / bh * bh) * p.strideY;
        FillRow(dst + row * pitch, s, r.left, r.right, a, z, bw);
    }
    Plane planes[3];
    YV12Planes(dst, pitch, p.width, p.height, planes);
    const uint8_t* srcs[2] = {p.srcV, p.srcU};
    const int strides[2] = {p.strideV, p.strideU};
    for (int i = 0; i < 2; ++i) {
        for (int row = r.top / 2; row < r.bottom / 2; ++row) {
            const uint8_t* s = srcs[i] + static_cast<ptrdiff_t>(row / bh * bh) * strides[i];
            FillRow(planes[i + 1].data + row * planes[i + 1].pitch, s, r.left / 2, r.right / 2,
                    a / 2, z / 2, bw);
        }
    }
}

void ProcessFrame(FrameProcParams& p) {
    const int w = p.width, h = p.height;
    const int pitch = p.dstPitch > 0 ? p.dstPitch : w;
    ComputeCrop(p);

    Plane a[3];
    YV12Planes(p.bufferA, pitch, w, h, a);
    const PixelRect& c = p.crop;
    // Only the crop is copied from the source; pixels of bufferA outside it are left as they were.
    CopyWindow(p.srcY, p.strideY, a[0], c);
    const PixelRect half{c.left / 2, c.top / 2, c.right / 2, c.bottom / 2};
    CopyWindow(p.srcV, p.strideV, a[1], half);
    CopyWindow(p.srcU, p.strideU, a[2], half);

    auto pixelate = [&](const MosaicRect& m) {
        // Per mille becomes pixels, then is clipped to the crop: 250 to 500 of a 1920-wide frame
        // is columns 480 to 960, and rectangles wholly outside are skipped.
        PixelRect r{static_cast<int>(int64_t{w} * m.left / 1000),
                    static_cast<int>(int64_t{h} * m.top / 1000),
                    static_cast<int>(int64_t{w} * m.right / 1000),
                    static_cast<int>(int64_t{h} * m.bottom / 1000)};
        r.left = std::max(r.left, c.left);
        r.top = std::max(r.top, c.top);
        r.right = std::min(r.right, c.right);
        r.bottom = std::min(r.bottom, c.bottom);
        if (!r.IsEmpty())
            PixelateRect(p, p.bufferA, pitch, r);
    };
    if (p.pendingValid)
        pixelate(p.pending);
    for (const MosaicRect& m : p.mosaics)
        pixelate(m);

    uint8_t* current = p.bufferA;
    uint8_t* other = p.bufferB;
    // Each step reads current, writes other, then swaps them, so `current` always names the last
    // buffer written; with no rotation or mirror it stays bufferA.
    auto step = [&](auto&& op) {
        Plane in[3], out[3];
        YV12Planes(current, pitch, w, h, in);
        YV12Planes(other, pitch, w, h, out);
        for (int i = 0; i < 3; ++i)
            op(in[i], out[i]);
        std::swap(current, other);
    };
    if (int rotation = RotationOf(p.flags))
        step([&](const Plane& in, Plane& out) { RotatePlane(in, out, rotation, w, h); });
    if (int mirror = MirrorOf(p.flags))
        step([&](const Plane& in, Plane& out) { MirrorPlane(in, out, mirror); });

    p.processed = current;
    if (p.dst)
        std::memcpy(p.dst, current, static_cast<size_t>(pitch) * h * 3 / 2);
}

void StretchCropToFrame(const uint8_t* src, int width, int height, const PixelRect& crop,
                        uint8_t* dst) {
    // A nearest-sample scale of the crop over the whole picture, plane by plane; chroma uses the
    // crop shifted right by one, which the even corners keep exact.
    const size_t area = static_cast<size_t>(width) * height;
    const size_t offsets[3] = {0, area, area * 5 / 4};  // Y, V, U
    for (int i = 0; i < 3; ++i) {
        const int shift = i == 0 ? 0 : 1;
        const int w = width >> shift, h = height >> shift;
        const int64_t left = crop.left >> shift, top = crop.top >> shift;
        const int64_t cw = crop.Width() >> shift, ch = crop.Height() >> shift;
        if (cw <= 0 || ch <= 0)
            continue;
        std::vector<int> column(w);
        for (int x = 0; x < w; ++x)
            column[x] = static_cast<int>(left + x * cw / w);
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = src + offsets[i] + (top + y * ch / h) * w;
            uint8_t* out = dst + offsets[i] + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x)
                out[x] = row[column[x]];
        }
    }
}

void ComputeAspectRects(const FrameProcParams& p, int clientWidth, int clientHeight,
                        PixelRect* source, PixelRect* destination) {
    *source = {0, 0, p.width, p.height};
    *destination = {};
    if (!(p.flags & kFlagKeepAspect) || p.width <= 0 || p.height <= 0 || clientWidth <= 0 ||
        clientHeight <= 0)
        return;
    int64_t aw = p.width, ah = p.height;
    // A 90 or 270 degree rotation shows the picture on its side, so its shape is swapped.
    if (p.flags & (kFlagRotate90 | kFlagRotate270))
        std::swap(aw, ah);
    const int64_t cw = clientWidth, ch = clientHeight;
    PixelRect d{0, 0, clientWidth, clientHeight};
    // A 1920 x 1080 picture in a 1000 x 1000 client is wider than the client, so bars of 219 leave
    // rows 219 to 781 for the picture.
    if (ch * aw > cw * ah) {
        d.top = static_cast<int>((ch - cw * ah / aw) / 2);
        d.bottom = clientHeight - d.top;
    } else if (ch * aw < cw * ah) {
        d.left = static_cast<int>((cw - ch * aw / ah) / 2);
        d.right = clientWidth - d.left;
    } else {
        d = {};
    }
    *destination = d;
}
