#pragma once

// The main dialog's panels as the folder search sees them (SearchViews.h): each adapter
// forwards to one widget, which must outlive it.

#include "SearchViews.h"

class CDlgFileType;
class CDlgPanelFile;
class CDlgPanelVideo;
class CDlgPreview;
class CDlgVideo;
class CWndChannelRecord;
class CWndIO;
class CWndCalendar;
class QWidget;

class CFileTypeAdapter : public IFileTypePanel {
public:
    explicit CFileTypeAdapter(CDlgFileType* panel) : m_panel(panel) {}
    void EnableControls(bool enable) override;
    bool IsAlarmFilter() const override;
    int GetAlarmType() const override;
    int GetHourMask() const override;
    void RefreshLayout(const std::map<int, QString>& labels) override;

private:
    CDlgFileType* m_panel;
};

class CFilePanelAdapter : public IFilePanel {
public:
    explicit CFilePanelAdapter(CDlgPanelFile* panel) : m_panel(panel) {}
    QString GetFolderText() const override;

private:
    CDlgPanelFile* m_panel;
};

class CCalendarAdapter : public ICalendarView {
public:
    explicit CCalendarAdapter(CWndCalendar* calendar) : m_calendar(calendar) {}
    void SetRecordDays(std::vector<DayRecord>& days, const FileGroupList& groups,
                       const std::vector<DayRecord>& derivedDays) override;
    void SetDate(int year, int month, int day) override;
    void GetDate(int* year, int* month, int* day) const override;

private:
    CWndCalendar* m_calendar;
};

// The shell's folder browser, over `owner`.
class CFolderPickerAdapter : public IFolderPicker {
public:
    explicit CFolderPickerAdapter(QWidget* owner) : m_owner(owner) {}
    bool PickFolder(const QString& start, QString* chosen) override;

private:
    QWidget* m_owner;
};

// The video view; the plug-in that reads the folder is told to the preview pages too, whose
// pictures come from the same recordings.
class CVideoViewAdapter : public IVideoView {
public:
    CVideoViewAdapter(CDlgVideo* view, CDlgPreview* preview) : m_view(view), m_preview(preview) {}
    void StopPlay() override;
    void SetPluginName(const char* key) override;
    void SetPlayList(const FileGroupList& list) override;
    void PlayFile(const QString& path) override;
    int GetPlayIndex() const override;

private:
    CDlgVideo* m_view;
    CDlgPreview* m_preview;
};

// The video panel: its picker shows the play list with the pictures the preview pages made.
// The panel reads the list where the adapter keeps it.
class CVideoPanelAdapter : public IVideoPanel {
public:
    CVideoPanelAdapter(CDlgPanelVideo* panel, CDlgPreview* preview);
    void SetPickerList(const FileGroupList& list) override;
    void FillPicker() override;
    void ShowMapWindow(bool show) override;
    const FileGroupList& PickerList() const { return m_list; }

private:
    CDlgPanelVideo* m_panel;
    CDlgPreview* m_preview;
    FileGroupList m_list;
};

// The file panel's channel-record bar, which reads the play list where the adapter keeps it,
// and the input/output chart, which takes the recorder's line names.
class CChannelRecordAdapter : public IChannelRecordBar {
public:
    CChannelRecordAdapter(CWndChannelRecord* bar, CWndIO* io);
    // The bar draws recordings, not events.
    void SetEvents(const std::vector<QByteArray>&) override {}
    void SetGroups(const FileGroupList& list) override;
    void ShowDay(int year, int month, int day) override;
    void UpdateRecords() override;
    void SetIoNames(const AVIOName& names) override;

private:
    CWndChannelRecord* m_bar;
    CWndIO* m_io;
    FileGroupList m_list;
};
