/*
 * Adapters that pass the search's view calls on to the concrete panels, calendar, picker and video
 * widgets, converting argument types on the way. The video panel and channel-bar adapters each own
 * a FileGroupList whose address their widget is given at construction. Later updates assign into
 * that same list, so the widget keeps seeing the current contents.
 */
#include "SearchViewAdapters.h"

#include <algorithm>
#include <cstring>

#include "BrowseFolder.h"
#include "DlgFileType.h"
#include "DlgPanelFile.h"
#include "DlgPanelVideo.h"
#include "DlgPreview.h"
#include "DlgVideo.h"
#include "WndCalendar.h"
#include "WndChannelRecord.h"
#include "WndFrame.h"
#include "WndIO.h"

void CFileTypeAdapter::EnableControls(bool enable) {
    m_panel->EnableControls(enable);
}

bool CFileTypeAdapter::IsAlarmFilter() const {
    return m_panel->IsAlarmFilter();
}

int CFileTypeAdapter::GetAlarmType() const {
    return m_panel->GetAlarmType();
}

int CFileTypeAdapter::GetHourMask() const {
    return m_panel->GetHourMask();
}

void CFileTypeAdapter::RefreshLayout(const std::map<int, QString>& labels) {
    std::vector<QString> texts;
    texts.reserve(labels.size());
    // The texts follow the map's ascending key order, and the keys themselves are dropped.
    for (const auto& [type, text] : labels)
        texts.push_back(text);
    m_panel->RefreshLayout(texts);
}

QString CFilePanelAdapter::GetFolderText() const {
    return m_panel->GetFolder();
}

void CCalendarAdapter::SetRecordDays(std::vector<DayRecord>& days, const FileGroupList& groups,
                                     const std::vector<DayRecord>& derivedDays) {
    m_calendar->SetRecordDays(&days, groups, derivedDays);
}

void CCalendarAdapter::SetDate(int year, int month, int day) {
    m_calendar->SetDate({year, month, day});
}

void CCalendarAdapter::GetDate(int* year, int* month, int* day) const {
    const DateEntry date = m_calendar->GetDate();
    *year = date.year;
    *month = date.month;
    *day = date.day;
}

bool CFolderPickerAdapter::PickFolder(const QString& start, QString* chosen) {
    CBrowseFolder browser;
    const QString folder = browser.Browse(start, m_owner);
    // An empty result counts as cancelled and leaves `chosen` untouched.
    if (folder.isEmpty())
        return false;
    *chosen = folder;
    return true;
}

void CVideoViewAdapter::StopPlay() {
    m_view->StopPlay();
}

void CVideoViewAdapter::SetPluginName(const char* key) {
    m_view->SetPluginName(key);
    // The preview is optional; the key goes to it only when one is set.
    if (m_preview)
        m_preview->SetPluginName(key);
}

void CVideoViewAdapter::SetPlayList(const FileGroupList& list) {
    m_view->SetPlayList(list);
}

void CVideoViewAdapter::PlayFile(const QString& path) {
    m_view->PlayFile(path);
}

int CVideoViewAdapter::GetPlayIndex() const {
    // The result is -1 whenever the player has no file open, whatever index the view holds.
    return m_view->GetPlayer().IsOpen() ? m_view->GetCurrentIndex() : -1;
}

CVideoPanelAdapter::CVideoPanelAdapter(CDlgPanelVideo* panel, CDlgPreview* preview)
    : m_panel(panel), m_preview(preview) {
    // The panel reads m_list through this pointer, so SetPickerList assigns in place to keep the
    // pointer valid.
    m_panel->SetFileGroups(&m_list);
}

void CVideoPanelAdapter::SetPickerList(const FileGroupList& list) {
    m_list = list;
}

void CVideoPanelAdapter::FillPicker() {
    // An empty result leaves no recording of a search before in the picker.
    if (m_list.empty()) {
        m_panel->ClearPicker();
        return;
    }
    // The picker shows the picture the preview pages made of each recording, where one was.
    const size_t count = std::min<size_t>(m_list.size(), CDlgPanelVideo::kMaxPickerItems);
    for (size_t i = 0; i < count && m_preview; ++i) {
        const QByteArray path = m_preview->GetPreviewPath(static_cast<int>(i)).toUtf8();
        char* field = m_list[i].previewPath;
        const size_t size = sizeof m_list[i].previewPath;
        // The field is zeroed first; a path that does not fit together with its terminating zero
        // leaves it empty.
        std::memset(field, 0, size);
        if (static_cast<size_t>(path.size()) < size)
            std::memcpy(field, path.constData(), static_cast<size_t>(path.size()));
    }
    m_panel->FillPicker();
}

void CVideoPanelAdapter::ShowMapWindow(bool show) {
    CWndFrame* frame = m_panel->GetMapFrame();
    // The frame is visible only when it was asked for, the panel is not in full screen, and the
    // layout shows the map.
    frame->setVisible(show && !m_panel->IsFullScreen() && m_panel->ComputeLayout().mapShown);
}

CChannelRecordAdapter::CChannelRecordAdapter(CWndChannelRecord* bar, CWndIO* io)
    : m_bar(bar), m_io(io) {
    // The bar reads m_list through this pointer, which stays valid because SetGroups assigns in
    // place.
    m_bar->SetFileList(&m_list);
}

void CChannelRecordAdapter::SetGroups(const FileGroupList& list) {
    // The bars show the new list alone.
    m_list = list;
    m_bar->ClearRecords();
}

void CChannelRecordAdapter::ShowDay(int year, int month, int day) {
    m_bar->SetShownDay(year, month, day);
}

void CChannelRecordAdapter::UpdateRecords() {
    m_bar->UpdateRecords();
}

void CChannelRecordAdapter::SetIoNames(const AVIOName& names) {
    // No I/O window may be set; the names are then dropped.
    if (m_io)
        m_io->SetLineNames(names);
}
