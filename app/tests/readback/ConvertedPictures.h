#pragma once

// What a converted file holds, as a player finds it: its AVI main header (pictures, streams,
// picture size, how long it plays), and its pictures decoded by ffmpeg, grey, read for the
// marks the test pictures carry (their frame number and the channel tag in the row of cells at
// their top left), tile by tile for a file that tiles several channels.

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace readback {

// What an AVI file's main header says.
struct AviFacts {
    bool valid = false;
    uint32_t frames = 0;
    uint32_t streams = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    double seconds = 0;
};
AviFacts ReadAviHeader(const QString& path);

struct ConvertedPictures {
    std::vector<QImage> frames;  // Format_Grayscale8, in play order
    QString error;               // why nothing could be decoded
};

// Every `step`-th picture of the file's video, from its first.
ConvertedPictures DecodePictures(const QString& path, int step = 1);
// The first picture of each file, in the order of `paths` (a null picture where none could be
// decoded); one decoder run for them all.
std::vector<QImage> FirstPictures(const QStringList& paths, QString* error);

// The test picture's frame number and tag in `area` of a grey picture; -1 each when its cells
// cannot be read (no test picture there).
struct PictureMarks {
    int frame = -1;
    int tag = -1;
};
PictureMarks MarksIn(const QImage& grey, const QRect& area);

// The mean grey of `area`.
int MeanGrey(const QImage& grey, const QRect& area);

}  // namespace readback
