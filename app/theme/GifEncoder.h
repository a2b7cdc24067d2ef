#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// A small GIF89a writer for animations (Qt reads GIF but writes none): one global colour
// table for all frames (the colours used, or 256 chosen by median cut with every colour
// mapped to its nearest), a NETSCAPE2.0 loop block, and per frame a graphic control block
// with the delay and the LZW-compressed picture. Frames must share one size; transparency is
// not written (frames are flattened onto black where they are not opaque).
// Returns an empty array for no frames or frames of different or empty sizes.
QByteArray EncodeGif(const QList<QImage>& frames, int delayMs, int loopCount = 0);
