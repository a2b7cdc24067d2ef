#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

class QPainter;

// A picture (a skin picture, a thumbnail, a capture) behind one interface. Made by
// CreateImage(1); CImgGdiPlus holds it as a QImage, so an image object may be loaded and drawn
// into a QImage on any thread (drawing onto a widget stays on the UI thread).
class CImgBase {
public:
    virtual ~CImgBase() = default;

    // Releases the current picture and loads a file (JPEG, PNG, BMP, GIF). 1 when a picture
    // was loaded, 0 when not; a failure is logged ("LoadFile <path> FAIL").
    virtual int LoadFile(const QString& path) = 0;
    // The same from bytes in memory; a null buffer or a length below 1 loads nothing (0).
    virtual int LoadMemory(const void* bytes, int64_t length) = 0;
    // Size in pixels, 0 without a picture.
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    // 1 (a bitmap) with a picture, 0 without.
    virtual int GetType() const = 0;
    // Draws the whole picture stretched into the rectangle. Returns 0.
    virtual int DrawInRect(QPainter* painter, const QRect& rect) = 0;
    // Draws the whole picture into (x, y, cx, cy); -1 for cx or cy takes the picture's own width
    // or height. 1 when drawn, 0 without a picture.
    virtual int Draw(QPainter* painter, int x, int y, int cx, int cy) = 0;
    // True when a picture of non-zero width and height is loaded.
    virtual bool IsValid() const = 0;
    // Writes the picture as a JPEG of quality 100. The file is replaced only once the whole
    // picture is written; false (and the file untouched) on any failure.
    virtual bool SaveJpeg(const QString& path) = 0;
    // The index of the picture writer for a MIME type ("image/jpeg") among those available,
    // -1 when none writes it; `format` receives the writer's format name.
    virtual int GetEncoderClsid(const QString& mimeType, QByteArray* format) = 0;
};

// Type 1 gives a new CImgGdiPlus; any other type gives null.
std::unique_ptr<CImgBase> CreateImage(int type);
