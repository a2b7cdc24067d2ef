#pragma once

#include <QImage>
#include <functional>

#include "ImgBase.h"

// CImgBase over a QImage.
class CImgGdiPlus : public CImgBase {
public:
    int LoadFile(const QString& path) override;
    int LoadMemory(const void* bytes, int64_t length) override;
    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    int GetType() const override;
    int DrawInRect(QPainter* painter, const QRect& rect) override;
    int Draw(QPainter* painter, int x, int y, int cx, int cy) override;
    bool IsValid() const override;
    bool SaveJpeg(const QString& path) override;
    int GetEncoderClsid(const QString& mimeType, QByteArray* format) override;

    // The picture itself (null without one).
    const QImage& Image() const { return m_image; }

    // Called with the path of every picture file asked for, found or not, on the thread that
    // asks: lets a check see that every picture the views use is one the theme draws. An empty
    // function stops the calls.
    static void SetLoadWatcher(std::function<void(const QString& path)> watcher);

private:
    QImage m_image;
};
