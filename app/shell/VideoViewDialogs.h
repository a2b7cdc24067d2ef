#pragma once

// CVideoViewDialogs: the program's set of the dialogs the video view drives. The conversion
// dialog, the batch conversion list and the GPS export dialog are made once, hidden, as
// modeless windows of the view, and live as long as the set; each comes up centred over the
// view the first time it is shown and stays where the operator puts it afterwards. The
// picture sheet is made for each request and runs modally.
//
// The dialogs are the view's children, so whichever goes first, the view or the set, takes
// them along; the view must be given another set (or none) before this one goes.

#include <QPointer>

#include "GpsExportCalls.h"
#include "MapFunctions.h"
#include "VideoViewTools.h"

class CDlgConvert;
class CDlgConvertBatch;
class CGPSExport;
class IConvertEngine;
class QWidget;

class CVideoViewDialogs : public IVideoViewTools {
public:
    // `view`: the video view the dialogs belong to. `engine` (null: the linked engine),
    // `exportCalls` and `map` let tests hand stand-ins; they must outlive the set.
    explicit CVideoViewDialogs(QWidget* view, IConvertEngine* engine = nullptr,
                               GpsExportCalls exportCalls = LinkedGpsExportCalls(),
                               const MapFunctions& map = LinkedMapFunctions());
    ~CVideoViewDialogs() override;
    CVideoViewDialogs(const CVideoViewDialogs&) = delete;
    CVideoViewDialogs& operator=(const CVideoViewDialogs&) = delete;

    // IVideoViewTools
    void SetCtrlBar(CDlgCtrlBar* bar) override;
    void ShowConvert(const FileGroupCopy& group, const TerminalInfo& terminal,
                     const char* pluginKey) override;
    int GetBatchCount() const override;
    void ShowBatch() override;
    void ClearBatch() override;
    void AddBatchClip(const FileGroupCopy& group, int start, int end,
                      const char* pluginKey) override;
    bool IsConverting() const override;
    void ShowGpsExport(const FileGroupCopy& group, const char* pluginKey) override;
    void RunPictureSheet(const PictureSheetRequest& request) override;

    CDlgConvert* ConvertDialog() const { return m_convert; }
    CDlgConvertBatch* BatchDialog() const { return m_batch; }
    CGPSExport* GpsExportDialog() const { return m_gpsExport; }

private:
    // Shows a dialog, centred over the view on its first showing, and brings it to the front.
    void ShowCentred(QWidget* dialog);

    QPointer<QWidget> m_view;
    const MapFunctions& m_map;
    QPointer<CDlgConvert> m_convert;
    QPointer<CDlgConvertBatch> m_batch;
    QPointer<CGPSExport> m_gpsExport;
};
