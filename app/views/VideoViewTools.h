#pragma once

// The dialogs the video view (CDlgVideo) drives: the conversion dialog (CDlgConvert) with its
// batch list (CDlgConvertBatch), the GPS export dialog (CGPSExport) and the picture sheet
// (CDlgGetPicture). The view holds one set of them for its whole life; the program's set makes
// the dialogs hidden and centred over the view, tests give a recording one. `pluginKey` is the
// 48-byte name block of the plug-in that reads the recording (null: every plug-in in turn).

#include <QString>
#include <vector>

#include "AVFileRecords.h"
#include "ShellFunctions.h"

class CDlgCtrlBar;

// What the picture sheet shows: the captured pictures (each a base path naming base + ".jpg"
// and base + ".bmp"), the recording's terminal information, the last GPS fix, speed and
// direction delivered while it played.
struct PictureSheetRequest {
    std::vector<QString> pictures;
    TerminalInfo terminal{};
    QString longitude;
    QString latitude;
    QString speedText;
    int direction = 0;
};

class IVideoViewTools {
public:
    virtual ~IVideoViewTools() = default;

    // The view's control bar, whose clip marks follow the batch list; given once, before any
    // other call.
    virtual void SetCtrlBar(CDlgCtrlBar* bar) = 0;

    // The conversion dialog shown for one recording.
    virtual void ShowConvert(const FileGroupCopy& group, const TerminalInfo& terminal,
                             const char* pluginKey) = 0;
    // The batch list: its number of clips, the dialog shown, emptied, and a clip appended
    // (seconds from the recording's start, start < end).
    virtual int GetBatchCount() const = 0;
    virtual void ShowBatch() = 0;
    virtual void ClearBatch() = 0;
    virtual void AddBatchClip(const FileGroupCopy& group, int start, int end,
                              const char* pluginKey) = 0;
    // True while the conversion dialog converts or the batch list runs.
    virtual bool IsConverting() const = 0;

    // The GPS export dialog shown for one recording.
    virtual void ShowGpsExport(const FileGroupCopy& group, const char* pluginKey) = 0;

    // The picture sheet, modal; the view removes the picture files once it returns.
    virtual void RunPictureSheet(const PictureSheetRequest& request) = 0;
};
