#pragma once

// CDlgPanelFile: the browsing page of the main dialog, shown instead of the video panel while
// the operator chooses what to play. It lays out its children: the date picker (401) on the
// left, the file-type strip across the top right, below it the preview page or the file list
// page, and the channel-record bar (402) along the bottom. It passes a few messages between
// them and the main dialog (its receiver is kReceiverFilePanel) and keeps no data of its own.
//
// Its frame joins the title bar's open tab: the top line leaves a gap under the file panel's
// tab when the main dialog hands the two tab buttons over.

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>

class CDlgFileList;
class CDlgFileType;
class CMessageEvent;
class CMessageReceiver;
class CWndCalendar;

class CDlgPanelFile : public QWidget {
    Q_OBJECT
public:
    enum : int { IDC_CALENDAR = 401, IDC_CHANNEL_RECORD = 402 };
    // WM_FILE_PANEL_COMMAND values to the main dialog.
    enum : int { kSearchFolder = 1027, kQuery = 1032 };
    static constexpr int kPreviewPage = 1176;
    static constexpr int kListPage = 1177;

    explicit CDlgPanelFile(QWidget* parent = nullptr);
    ~CDlgPanelFile() override;

    // The folder chosen in the file-type strip.
    QString GetFolder() const;
    void EnableControls(bool enable);
    // 0 shows the preview page, 1 the file list page.
    void ShowPage(int page);

    // The preview page and the channel-record bar live in the panel once handed over (the
    // panel starts with empty stand-ins); the previous one is deleted.
    void SetPreviewPage(QWidget* page);
    void SetChannelRecordBar(QWidget* bar);
    // The title bar's tabs of the file panel (1113) and the video panel (1114).
    void SetTitleTabs(QWidget* fileTab, QWidget* videoTab);

    // A private message to the panel (the receiver's handler).
    void OnMessage(CMessageEvent& message);
    void OnFileTypeNotify(int wParam, int lParam);

    CDlgFileList* GetFileListPage() const { return m_fileList; }
    QWidget* GetPreviewPage() const { return m_preview; }
    CDlgFileType* GetFileType() const { return m_fileType; }
    CWndCalendar* GetCalendar() const { return m_calendar; }
    QWidget* GetChannelRecordBar() const { return m_channelRecord; }
    // The header height the layout gives the file-type strip at least (80, 114 with alarm types).
    static int HeaderHeight();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void LayoutChildren();
    QRect TabRect(const QPointer<QWidget>& tab) const;

    CDlgFileList* m_fileList = nullptr;
    QWidget* m_preview = nullptr;
    CDlgFileType* m_fileType = nullptr;
    CWndCalendar* m_calendar = nullptr;
    QWidget* m_channelRecord = nullptr;
    QPointer<QWidget> m_fileTab;
    QPointer<QWidget> m_videoTab;
    std::unique_ptr<CMessageReceiver> m_messages;
};
