/*
 * Turns a tile index into a file path inside a folder or into a web address, and decodes tile
 * bytes into a premultiplied image, refusing files and pictures beyond the size limits of the
 * header.
 */
#include "TileFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

namespace tilefiles {

namespace {

// Reads a regular file of at most kMaxTileBytes without ever waiting on a special file.
bool ReadSmallRegularFile(const QString& path, QByteArray* data) {
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO or device, O_NOFOLLOW refuses a final
    // symbolic link, and fstat below rejects anything but a regular file.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info {};
    // An empty file and one over kMaxTileBytes are refused before anything is read.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
              info.st_size <= kMaxTileBytes;
    if (ok) {
        QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
        qsizetype done = 0;
        // Reads up to the size fstat reported; EINTR retries, while an error or an early end of
        // file stops the loop and fails the read.
        while (done < bytes.size()) {
            const ssize_t got =
                ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        // On any failure *data is left as it was.
        ok = done == bytes.size();
        if (ok)
            *data = std::move(bytes);
    }
    ::close(fd);
    return ok;
}

}  // namespace

bool ReadFolderTile(const QString& folder, mapprojection::TileIndex tile, QByteArray* data) {
    // For folder /t and tile 3/4/5 the candidates are /t/3/4/5.png, then /t/3/4/5.jpg.
    if (folder.isEmpty() || tile.zoom < 0 || tile.x < 0 || tile.y < 0)
        return false;
    const QString base = folder + QLatin1Char('/') + QString::number(tile.zoom) + QLatin1Char('/') +
                         QString::number(tile.x) + QLatin1Char('/') + QString::number(tile.y);
    // The trailing slash keeps a sibling such as /t2 from passing the prefix test for /t.
    const QString inside = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const char* extension : {".png", ".jpg"}) {
        // canonicalFilePath resolves links and is empty for a file that does not exist, so a
        // missing .png falls through to the .jpg.
        const QString real = QFileInfo(base + QLatin1String(extension)).canonicalFilePath();
        if (real.isEmpty() || !real.startsWith(inside))
            continue;
        if (ReadSmallRegularFile(real, data))
            return true;
    }
    return false;
}

bool DecodeTile(const QByteArray& data, QImage* image) {
    if (data.isEmpty() || data.size() > kMaxTileBytes)
        return false;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // reader.size() reads only the header, so an oversized picture is refused before its pixels
    // are decoded; the decoded size is checked again in case header and pixels disagree.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxTileSide || size.height() > kMaxTileSide)
        return false;
    QImage decoded;
    if (!reader.read(&decoded) || decoded.isNull() || decoded.width() > kMaxTileSide ||
        decoded.height() > kMaxTileSide)
        return false;
    *image = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}

QUrl TileAddress(const QString& addressTemplate, mapprojection::TileIndex tile) {
    QString address = addressTemplate;
    address.replace(QLatin1String("{z}"), QString::number(tile.zoom))
        .replace(QLatin1String("{x}"), QString::number(tile.x))
        .replace(QLatin1String("{y}"), QString::number(tile.y));
    // In StrictMode an address with characters QUrl does not accept comes back invalid, which
    // StartNetwork checks.
    return QUrl(address, QUrl::StrictMode);
}

}  // namespace tilefiles
