#pragma once

#include <QList>
#include <QMap>
#include <QRectF>
#include <QSize>
#include <QString>

// The theme's picture list (theme-manifest.txt), read by the theme generator and by the tests
// that check what it made. One picture per line:
//
//   name | format{options} | WxH | active-of | layer + layer ... | reason
//
// name      the file's path below the output folder, exact case, '/' between folders;
// format    jpeg, png, bmp (24-bit) or gif (animated), with options in braces
//           (gif: frames, delay in ms; png: hotspot "x,y" kept as a text chunk;
//           bmp: key, the colour that stands for "transparent" in that picture);
// WxH       the size in pixels;
// active-of "-", or the name of the picture this one is the active (hover, pressed,
//           selected) partner of: the two must differ;
// layers    SVG files of svg/ drawn in order, each "file.svg@x,y,w,h{key=value;...}"; the
//           placement is optional (default: the whole picture), the values replace "{{key}}"
//           in the file's text, as do the built-ins {{w}} and {{h}} (the layer's size) and, in
//           animations, {{frame}} and {{angle}} (frame × 360 / frames);
// reason    why the picture has this size and look.
//
// "[theme]" starts the pictures that go into Theme/, "[compiled]" those compiled into the
// program. '#' starts a comment line.
struct ThemeLayer {
    QString svg;
    QRectF place;  // empty: the whole picture
    QMap<QString, QString> vars;
};

struct ThemeEntry {
    QString name;
    QString format;
    QMap<QString, QString> options;
    QSize size;
    QString activeOf;
    QList<ThemeLayer> layers;
    QString reason;
    bool compiled = false;
    int line = 0;
};

// Reads the manifest; false with a message naming the line on the first error.
bool ReadThemeManifest(const QString& path, QList<ThemeEntry>* entries, QString* error);
