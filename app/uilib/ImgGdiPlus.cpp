/*
 * CImgBase over the QImage in m_image. Files and memory are decoded by Qt's image readers, drawing
 * goes through QPainter::drawImage, and a JPEG is encoded in memory before ReplaceRegularFile
 * writes it. Each load empties the picture first, so a failed load leaves none, and IsValid gates
 * drawing and saving. A process-wide watcher, guarded by one mutex, sees each path given to
 * LoadFile.
 */
#include "ImgGdiPlus.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <mutex>

#include "FileUtil.h"
#include "UiLog.h"

std::unique_ptr<CImgBase> CreateImage(int type) {
    if (type == 1)
        return std::make_unique<CImgGdiPlus>();
    return nullptr;
}

namespace {

// The lock is held while the watcher runs, so a watcher must not call SetLoadWatcher, since
// std::mutex is not recursive.
std::mutex g_watcherLock;
std::function<void(const QString&)> g_watcher;

}  // namespace

void CImgGdiPlus::SetLoadWatcher(std::function<void(const QString& path)> watcher) {
    std::lock_guard<std::mutex> guard(g_watcherLock);
    g_watcher = std::move(watcher);
}

int CImgGdiPlus::LoadFile(const QString& path) {
    {
        std::lock_guard<std::mutex> guard(g_watcherLock);
        // The watcher is called before the file is opened, so missing files are reported too.
        if (g_watcher)
            g_watcher(path);
    }
    m_image = QImage();
    QImageReader reader(path);
    // The format is judged from the bytes, not the file's extension, so a misnamed picture still
    // loads.
    reader.setDecideFormatFromContent(true);
    m_image = reader.read();
    // A picture that decodes to zero width or height counts as a failure and is dropped.
    if (!IsValid()) {
        m_image = QImage();
        LogText(2, QStringLiteral("LoadFile %1 FAIL").arg(path));
        return 0;
    }
    return 1;
}

int CImgGdiPlus::LoadMemory(const void* bytes, int64_t length) {
    m_image = QImage();
    // Lengths beyond 32 bits are refused as well as empty ones.
    if (!bytes || length < 1 || length > INT32_MAX)
        return 0;
    // fromRawData wraps the caller's bytes without copying them.
    const QByteArray data =
        QByteArray::fromRawData(static_cast<const char*>(bytes), static_cast<qsizetype>(length));
    m_image = QImage::fromData(data);
    // QImage::fromData copies the pixels, so the caller's buffer may go.
    if (!IsValid()) {
        m_image = QImage();
        LogText(2, QStringLiteral("LoadMemory %1 bytes FAIL").arg(length));
        return 0;
    }
    return 1;
}

uint32_t CImgGdiPlus::GetWidth() const {
    return m_image.isNull() ? 0 : static_cast<uint32_t>(m_image.width());
}

uint32_t CImgGdiPlus::GetHeight() const {
    return m_image.isNull() ? 0 : static_cast<uint32_t>(m_image.height());
}

int CImgGdiPlus::GetType() const {
    return m_image.isNull() ? 0 : 1;
}

bool CImgGdiPlus::IsValid() const {
    return !m_image.isNull() && m_image.width() > 0 && m_image.height() > 0;
}

int CImgGdiPlus::Draw(QPainter* painter, int x, int y, int cx, int cy) {
    if (!painter || !IsValid())
        return 0;
    if (cx == -1)
        cx = m_image.width();
    if (cy == -1)
        cy = m_image.height();
    const QRect target(x, y, cx, cy);
    // A zero or negative size draws nothing but still reports success.
    if (target.isEmpty())
        return 1;
    painter->save();
    // A stretched picture is smoothed; one at its own size is copied pixel for pixel.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, target.size() != m_image.size());
    painter->drawImage(target, m_image, m_image.rect());
    painter->restore();
    return 1;
}

int CImgGdiPlus::DrawInRect(QPainter* painter, const QRect& rect) {
    Draw(painter, rect.x(), rect.y(), rect.width(), rect.height());
    return 0;
}

int CImgGdiPlus::GetEncoderClsid(const QString& mimeType, QByteArray* format) {
    // The returned index counts positions in QImageWriter::supportedMimeTypes(); the first format
    // name for that type is what SaveJpeg hands to the writer.
    const QList<QByteArray> types = QImageWriter::supportedMimeTypes();
    for (int i = 0; i < types.size(); ++i) {
        if (QString::fromLatin1(types[i]) != mimeType)
            continue;
        const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(types[i]);
        // A MIME type with no format name counts as unwritable.
        if (formats.isEmpty())
            return -1;
        if (format)
            *format = formats.first();
        return i;
    }
    return -1;
}

bool CImgGdiPlus::SaveJpeg(const QString& path) {
    QByteArray format;
    if (!IsValid() || GetEncoderClsid(QStringLiteral("image/jpeg"), &format) < 0)
        return false;
    // Encoding into memory first means a failing encoder never touches the file on disk.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);
    if (!writer.write(m_image)) {
        LogText(2, QStringLiteral("SaveJpeg %1 FAIL: %2").arg(path, writer.errorString()));
        return false;
    }
    // The path goes to the std::string API in the local file-name encoding; any result but
    // kWritten counts as failure.
    const FileReplace result =
        ReplaceRegularFile(QFile::encodeName(path).toStdString(), bytes.constData(),
                           static_cast<size_t>(bytes.size()));
    if (result != FileReplace::kWritten) {
        LogText(2, QStringLiteral("SaveJpeg %1 FAIL").arg(path));
        return false;
    }
    return true;
}
