// The theme generator: draws every picture of the theme manifest from the SVG files beside it
// and writes each in its own format. Run by the build:
//   korvane_themegen <manifest> <svg folder> <theme output folder> <compiled output folder>
// Theme pictures go below the theme output folder (bin/Theme/), the pictures compiled into
// the program below the other. Any error ends the run with a message and status 1, so a
// broken manifest or drawing fails the build.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstdio>
#include <vector>

#include "BmpFile.h"
#include "GifEncoder.h"
#include "ThemeManifest.h"

namespace {

QString g_svgFolder;

[[noreturn]] void Fail(const ThemeEntry* e, const QString& message) {
    if (e)
        std::fprintf(stderr, "themegen: %s (line %d): %s\n", qPrintable(e->name), e->line,
                     qPrintable(message));
    else
        std::fprintf(stderr, "themegen: %s\n", qPrintable(message));
    std::exit(1);
}

QByteArray LayerText(const ThemeEntry& e, const ThemeLayer& layer, const QSizeF& size,
                     const QMap<QString, QString>& extra) {
    QFile file(QDir(g_svgFolder).filePath(layer.svg));
    if (!file.open(QIODevice::ReadOnly))
        Fail(&e, QStringLiteral("cannot read %1").arg(file.fileName()));
    QString text = QString::fromUtf8(file.readAll());
    QMap<QString, QString> vars = layer.vars;
    vars.insert(QStringLiteral("w"), QString::number(size.width()));
    vars.insert(QStringLiteral("h"), QString::number(size.height()));
    for (auto it = extra.begin(); it != extra.end(); ++it)
        vars.insert(it.key(), it.value());
    for (auto it = vars.begin(); it != vars.end(); ++it)
        text.replace(QStringLiteral("{{%1}}").arg(it.key()), it.value());
    // "{{w-1}}", "{{h+2.5}}": the layer's size with a fixed offset, for strokes on half pixels.
    static const QRegularExpression kOffset(
        QStringLiteral("\\{\\{([wh])([+-]\\d+(?:\\.\\d+)?)\\}\\}"));
    for (QRegularExpressionMatch m = kOffset.match(text); m.hasMatch(); m = kOffset.match(text)) {
        const double base = m.captured(1) == QLatin1String("w") ? size.width() : size.height();
        text.replace(m.capturedStart(), m.capturedLength(),
                     QString::number(base + m.captured(2).toDouble()));
    }
    static const QRegularExpression kLeft(QStringLiteral("\\{\\{(\\w+)\\}\\}"));
    const QRegularExpressionMatch m = kLeft.match(text);
    if (m.hasMatch())
        Fail(&e, QStringLiteral("%1 needs a value for {{%2}}").arg(layer.svg, m.captured(1)));
    return text.toUtf8();
}

QImage Draw(const ThemeEntry& e, const QMap<QString, QString>& extra) {
    QImage image(e.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const ThemeLayer& layer : e.layers) {
        const QRectF place =
            layer.place.isEmpty() ? QRectF(QPointF(0, 0), QSizeF(e.size)) : layer.place;
        QSvgRenderer renderer(LayerText(e, layer, place.size(), extra));
        if (!renderer.isValid())
            Fail(&e, QStringLiteral("%1 is no valid SVG").arg(layer.svg));
        renderer.render(&painter, place);
    }
    painter.end();
    return image;
}

// Opaque copy: pictures without alpha are drawn onto white. With a colour key, what is less
// than half covered becomes the key and nothing else may have the key's colour.
QImage Flatten(const ThemeEntry& e, const QImage& drawn) {
    QImage out(drawn.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, drawn);
    p.end();
    if (!e.options.contains(QStringLiteral("key")))
        return out;
    const QColor key(e.options.value(QStringLiteral("key")));
    if (!key.isValid())
        Fail(&e, QStringLiteral("bad key colour"));
    const QRgb keyRgb = key.rgb();
    const QImage straight = drawn.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const QRgb* src = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (qAlpha(src[x]) < 128)
                line[x] = keyRgb;
            else if ((line[x] = qRgb(qRed(src[x]), qGreen(src[x]), qBlue(src[x]))) == keyRgb)
                line[x] = qRgb(qRed(keyRgb) ^ 1, qGreen(keyRgb), qBlue(keyRgb));
        }
    }
    return out;
}

void WriteBytes(const ThemeEntry& e, const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // flush() reports a full disk, which commit() does not.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit())
        Fail(&e, QStringLiteral("cannot write %1").arg(path));
}

QByteArray Encode(const ThemeEntry& e, const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        Fail(&e, writer.errorString());
    return bytes;
}

void Make(const ThemeEntry& e, const QString& path) {
    if (e.format == QLatin1String("gif")) {
        const int frames = e.options.value(QStringLiteral("frames"), QStringLiteral("1")).toInt();
        const int delay = e.options.value(QStringLiteral("delay"), QStringLiteral("100")).toInt();
        if (frames < 1 || frames > 100 || delay < 0)
            Fail(&e, QStringLiteral("bad frames or delay"));
        QList<QImage> images;
        for (int i = 0; i < frames; ++i) {
            const QMap<QString, QString> extra = {
                {QStringLiteral("frame"), QString::number(i)},
                {QStringLiteral("angle"), QString::number(i * 360.0 / frames)}};
            images.append(Flatten(e, Draw(e, extra)));
        }
        const QByteArray gif = EncodeGif(images, delay);
        if (gif.isEmpty())
            Fail(&e, QStringLiteral("GIF encoding failed"));
        WriteBytes(e, path, gif);
        return;
    }
    const QImage drawn = Draw(e, {});
    if (e.format == QLatin1String("png")) {
        QImage png = drawn.convertToFormat(QImage::Format_ARGB32);
        const QString hotspot = e.options.value(QStringLiteral("hotspot"));
        if (!hotspot.isEmpty())
            png.setText(QStringLiteral("hotspot"), hotspot);
        WriteBytes(e, path, Encode(e, png, "png", -1));
    } else if (e.format == QLatin1String("jpeg")) {
        WriteBytes(e, path, Encode(e, Flatten(e, drawn), "jpeg", 95));
    } else {  // bmp: 24-bit, through the program's own BMP writer
        const QImage bgr = Flatten(e, drawn).convertToFormat(QImage::Format_BGR888);
        std::vector<uint8_t> packed;
        packed.reserve(static_cast<size_t>(bgr.width()) * bgr.height() * 3);
        for (int y = 0; y < bgr.height(); ++y)
            packed.insert(packed.end(), bgr.constScanLine(y),
                          bgr.constScanLine(y) + bgr.width() * 3);
        if (WriteBmpFile(path.toStdString(), packed.data(), bgr.width(), bgr.height(),
                         BmpRows::kTopDown) != FileReplace::kWritten)
            Fail(&e, QStringLiteral("cannot write %1").arg(path));
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // Drawing needs fonts but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 5)
        Fail(nullptr, QStringLiteral("usage: korvane_themegen <manifest> <svg folder> "
                                     "<theme output> <compiled output>"));
    g_svgFolder = QString::fromLocal8Bit(argv[2]);
    QList<ThemeEntry> entries;
    QString error;
    if (!ReadThemeManifest(QString::fromLocal8Bit(argv[1]), &entries, &error))
        Fail(nullptr, error);
    const QDir themeOut(QString::fromLocal8Bit(argv[3]));
    const QDir compiledOut(QString::fromLocal8Bit(argv[4]));
    // Shared folders the program's paths name even while no picture lives in them.
    for (const char* folder : {"Common", "Logo"})
        themeOut.mkpath(QString::fromLatin1(folder));
    for (const ThemeEntry& e : entries) {
        const QString path = (e.compiled ? compiledOut : themeOut).filePath(e.name);
        if (!QDir().mkpath(QFileInfo(path).path()))
            Fail(&e, QStringLiteral("cannot make the folder of %1").arg(path));
        Make(e, path);
    }
    return 0;
}
