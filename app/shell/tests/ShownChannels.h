#pragma once

// What the video view's channel windows show, read back from the X server: mkrec draws the
// frame number and the channel into each picture, so a window read back and scaled to the
// picture's size tells which channel's picture it shows. The windows must fill with the
// picture (the stretching film mode, or a window of the picture's shape).

#include <QImage>
#include <QPoint>
#include <QScreen>
#include <string>

#include "DlgVideo.h"
#include "ShellFunctions.h"
#include "SyntheticPicture.h"
#include "WndVideo.h"
#include "WndView.h"

namespace shownchannels {

// The frame number channel window `window` shows and the channel its picture carries; -1
// when unreadable. `mirrored`: the window is read back turned left to right first, as a
// mirrored channel shows its picture.
inline int ReadFrame(const CDlgVideo* video, int window, int* tag, bool mirrored = false) {
    CWndVideo* channel = video->GetChannelWnd(window);
    CWndView* view = channel ? channel->GetPictureWindow() : nullptr;
    if (!view || !view->isVisible() || view->width() < 88 || !view->screen())
        return -1;
    const QPoint at = view->mapToGlobal(QPoint(0, 0));
    const QImage shot =
        view->screen()
            ->grabWindow(0, at.x(), at.y(), view->width(), view->height())
            .toImage()
            .scaled(channel->GetPictureSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_Grayscale8)
            .mirrored(mirrored, false);
    return SyntheticPicture::ReadFrameNumber(shot.constBits(), shot.bytesPerLine(), shot.width(),
                                             shot.height(), tag);
}

// True once every window of the open recording shows a picture of its own channel.
inline bool WindowsShowTheirChannels(const CDlgVideo* video) {
    FileGroupCopy shown{};
    if (!video->GetShownGroup(&shown) || video->GetOpenChannelCount() == 0)
        return false;
    for (int i = 0; i < video->GetOpenChannelCount(); ++i) {
        int tag = -1;
        if (ReadFrame(video, i, &tag) < 0 || tag != (shown.group.channels[i] & 15))
            return false;
    }
    return true;
}

// What each window of the open recording shows, for a failure's message: the frame and the
// channel read from it against the channel it should show.
inline std::string WhatWindowsShow(const CDlgVideo* video) {
    FileGroupCopy shown{};
    if (!video->IsPlayerOpen())
        return "no recording is open";
    if (!video->GetShownGroup(&shown))
        return "the open recording is not shown";
    std::string text = "recording " + std::to_string(video->GetCurrentIndex()) + " open in " +
                       std::to_string(video->GetOpenChannelCount()) + " windows";
    for (int i = 0; i < video->GetOpenChannelCount(); ++i) {
        int tag = -1;
        const int frame = ReadFrame(video, i, &tag);
        text +=
            "; window " + std::to_string(i + 1) + ": " +
            (frame < 0 ? std::string("no readable picture")
                       : "frame " + std::to_string(frame) + " of channel " + std::to_string(tag)) +
            " (channel " + std::to_string(shown.group.channels[i] & 15) + " wanted)";
    }
    return text;
}

}  // namespace shownchannels
