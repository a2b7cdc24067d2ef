#include "SearchViewAdapters.h"

#include "BrowseFolder.h"
#include "DlgFileType.h"
#include "DlgPanelFile.h"
#include "WndCalendar.h"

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
    if (folder.isEmpty())
        return false;
    *chosen = folder;
    return true;
}
