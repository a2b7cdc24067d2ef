#pragma once

// Stand-ins for what the video view asks of the windows around it: a main dialog that records
// each call, and conversion, export and picture-sheet dialogs that keep what they were given.

#include <QFile>
#include <string>
#include <vector>

#include "VideoViewOwner.h"
#include "VideoViewTools.h"

class RecordingViewOwner : public IVideoViewOwner {
public:
    std::vector<std::string> calls;
    std::vector<int> cuts;
    int picked = -1;
    int released = 0;

    void CenterMapOnFirstGps(CAVPlayer*) override { calls.push_back("centre map"); }
    void ClearMapVehicle() override { calls.push_back("clear vehicle"); }
    void ClearMapTrack() override { calls.push_back("clear track"); }
    void SetCurrentFileGroup(const PlayInfo&) override { calls.push_back("file group"); }
    AVPLAY_BFrameCallBack GetFrameCallBack(uintptr_t*) override { return nullptr; }
    void SwitchFullScreen() override { calls.push_back("full screen"); }
    void SelectPickerItem(int index) override { picked = index; }
    void ClearSensorCurve() override { calls.push_back("clear sensor"); }
    void SetSensorDate(const SYSTEMTIME&) override { calls.push_back("sensor date"); }
    void CutCurvesAfter(int secondOfDay) override { cuts.push_back(secondOfDay); }
    void ReleasePreviews(const std::vector<FileGroupCopy>& entries) override {
        released += static_cast<int>(entries.size());
    }
};

class RecordingViewTools : public IVideoViewTools {
public:
    struct Clip {
        int entryCount = 0;  // the channel count of the entry, to tell entries apart
        int64_t startMs = 0;
        int start = 0;
        int end = 0;
    };
    std::vector<Clip> clips;
    int otherClips = 0;  // clips of other recordings already in the list
    int shownConvert = 0;
    int shownBatch = 0;
    int shownExport = 0;
    bool converting = false;
    CDlgCtrlBar* ctrlBar = nullptr;
    std::vector<PictureSheetRequest> sheets;
    // Whether each picture's two files were there while the sheet showed.
    std::vector<bool> picturesPresent;

    void SetCtrlBar(CDlgCtrlBar* bar) override { ctrlBar = bar; }
    void ShowConvert(const FileGroupCopy&, const TerminalInfo&, const char*) override {
        ++shownConvert;
    }
    int GetBatchCount() const override { return otherClips + static_cast<int>(clips.size()); }
    void ShowBatch() override { ++shownBatch; }
    void ClearBatch() override {
        otherClips = 0;
        clips.clear();
    }
    void AddBatchClip(const FileGroupCopy& group, int start, int end, const char*) override {
        clips.push_back({group.group.count, 0, start, end});
    }
    bool IsConverting() const override { return converting; }
    void ShowGpsExport(const FileGroupCopy&, const char*) override { ++shownExport; }
    void RunPictureSheet(const PictureSheetRequest& request) override {
        sheets.push_back(request);
        for (const QString& base : request.pictures)
            picturesPresent.push_back(QFile::exists(base + QStringLiteral(".jpg")) &&
                                      QFile::exists(base + QStringLiteral(".bmp")));
    }
};
