/*
 * Holds the conversion, batch and GPS export dialogs, which the constructor creates once with the
 * view as parent and every later call reuses. Each Show call first loads its request into the
 * dialog, then goes through ShowCentred. The batch list keeps gathering clips until ClearBatch.
 * The picture sheet exists only inside RunPictureSheet.
 */
#include "VideoViewDialogs.h"

#include <QWidget>

#include "DlgConvert.h"
#include "DlgConvertBatch.h"
#include "DlgCtrlBar.h"
#include "DlgGetPicture.h"
#include "GPSExport.h"
#include "WindowPlacement.h"

namespace {

// Set on a dialog once it was placed over the view.
constexpr char kPlacedProperty[] = "videoViewPlaced";

}  // namespace

CVideoViewDialogs::CVideoViewDialogs(QWidget* view, IConvertEngine* engine,
                                     GpsExportCalls exportCalls, const MapFunctions& map)
    : m_view(view),
      m_map(map),
      m_convert(new CDlgConvert(view, engine)),
      m_batch(new CDlgConvertBatch(view, engine)),
      m_gpsExport(new CGPSExport(view, exportCalls)) {}

// Each QPointer reads null once the view has deleted that child, so the deletes below then do
// nothing.
CVideoViewDialogs::~CVideoViewDialogs() {
    // Those the view has not taken along already.
    delete m_gpsExport.data();
    delete m_batch.data();
    delete m_convert.data();
}

void CVideoViewDialogs::SetCtrlBar(CDlgCtrlBar* bar) {
    m_batch->SetCtrlBar(bar);
}

void CVideoViewDialogs::ShowCentred(QWidget* dialog) {
    // The flag is kept on the dialog itself, so later showings leave it where the operator moved
    // it. While the view is gone, placement is skipped.
    if (!dialog->property(kPlacedProperty).toBool() && m_view) {
        PlaceOver(dialog, m_view);
        dialog->setProperty(kPlacedProperty, true);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void CVideoViewDialogs::ShowConvert(const FileGroupCopy& group, const TerminalInfo& terminal,
                                    const char* pluginKey) {
    m_convert->SetFileGroup(group.group, terminal, pluginKey);
    ShowCentred(m_convert);
}

int CVideoViewDialogs::GetBatchCount() const {
    return m_batch->GetCount();
}

void CVideoViewDialogs::ShowBatch() {
    ShowCentred(m_batch);
}

void CVideoViewDialogs::ClearBatch() {
    m_batch->RemoveAll();
}

void CVideoViewDialogs::AddBatchClip(const FileGroupCopy& group, int start, int end,
                                     const char* pluginKey) {
    m_batch->SetPluginKey(pluginKey);
    m_batch->AddItem(group.group, start, end);
}

bool CVideoViewDialogs::IsConverting() const {
    return m_convert->IsConverting() || m_batch->IsRunning();
}

void CVideoViewDialogs::ShowGpsExport(const FileGroupCopy& group, const char* pluginKey) {
    m_gpsExport->SetFileGroup(group.group, pluginKey);
    ShowCentred(m_gpsExport);
}

void CVideoViewDialogs::RunPictureSheet(const PictureSheetRequest& request) {
    CDlgGetPicture sheet(m_view, m_map);
    sheet.AddPictures(request.pictures, request.terminal, request.longitude, request.latitude,
                      request.speedText, request.direction);
    // exec blocks until the operator closes the sheet, and the sheet is destroyed when the method
    // returns.
    sheet.exec();
}
