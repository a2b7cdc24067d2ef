#pragma once

// CDlgPanelVideo: the main window's video page. Side by side it holds the video view, the
// picker column with the recordings of the current selection, and the framed map host; the
// curve dialog runs along the bottom. "VIDEO" "ShowMap" and "ShowCurve" and "Picker"
// "HidePicker" decide which of them show; the fold button at the picker column's edge folds
// the column in and out ("Picker" "ShowPicker", written at once). In full screen the video
// view takes the whole page. The panel also owns the capture thumbnail.
//
// Keys pressed anywhere in the panel go to the main window: Escape only in full screen, after
// the panel left it (outside full screen the panel swallows it); every other key always.
// The picker reports an opened recording to the main dialog (WM_PANELVIDEO_NOTIFY, the file
// group's index and 0).

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <vector>

#include "PanelVideoLayout.h"
#include "PrivateMessages.h"
#include "ShellFunctions.h"

class CCxTressloButton;
class CDlgCapture;
class CDlgCurve;
class CDlgTop;
class CDlgVideo;
class CGMap;
class CWndFrame;
class CWndPickerManager;

class CDlgPanelVideo : public QWidget {
    Q_OBJECT
public:
    enum {
        IDD = 157,
        IDC_MAP_FRAME = 403,
        IDC_PICKER = 404,
        IDC_BTN_FOLD = 406,
        kSliderCursor = 164,
    };
    static constexpr int kMaxPickerItems = 200;
    static constexpr int kPlaceholderItems = 30;

    explicit CDlgPanelVideo(QWidget* parent = nullptr);
    ~CDlgPanelVideo() override;

    // The main dialog's list of file groups (it stays the main dialog's).
    void SetFileGroups(const std::vector<FileGroupCopy>* groups) { m_fileGroups = groups; }
    // Fills the picker with the first 200 groups of the list: preview picture, start time,
    // the group's index. Nothing without a list or with an empty one.
    void FillPicker();
    void ClearPicker();
    void SetFullScreen(bool on);
    bool IsFullScreen() const { return m_fullScreen; }
    // Lays the panel out again after the settings changed, unless it shows and the map and
    // the charts already show as "ShowMap" and "ShowCurve" say.
    void ApplyViewSettings();
    // A command: 406 folds the picker column in or out.
    void OnCommand(int id);
    // The picker column unfolded or folded; stored in "ShowPicker" at once.
    void SetPickerShown(bool shown);
    bool IsPickerShown() const { return m_pickerShown != 0; }

    // Where keys go (the main window; by default the window the panel sits in, when the
    // panel is not a window itself), the title bar whose tabs the panel's top edge joins, and
    // the map in the map frame, told when its host moves.
    void SetKeyTarget(QWidget* target) { m_keyTarget = target; }
    void SetTopBar(CDlgTop* topBar);
    void SetMap(CGMap* map) { m_map = map; }

    CDlgVideo* GetVideoView() const { return m_video; }
    CDlgCurve* GetCurveDlg() const { return m_curve; }
    CWndFrame* GetMapFrame() const { return m_mapFrame; }
    CWndPickerManager* GetPicker() const { return m_picker; }
    CDlgCapture* GetCapture() const { return m_capture; }
    CCxTressloButton* GetFoldButton() const { return m_foldButton; }
    QRect GetPickerArea() const { return m_pickerArea; }
    uintptr_t ReceiverId() const { return m_messages.Id(); }
    // The layout for the panel's size and the settings now.
    PanelVideoLayout ComputeLayout() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void OnMessage(CMessageEvent& message);
    void SetFoldImages();
    // Handles a key pressed in the panel; true when it was taken.
    bool OnKeyDown(const QKeyEvent& key);
    QWidget* KeyTarget() const;

    CDlgVideo* m_video = nullptr;
    CDlgCurve* m_curve = nullptr;
    CWndFrame* m_mapFrame = nullptr;
    CWndPickerManager* m_picker = nullptr;
    CDlgCapture* m_capture = nullptr;
    bool m_fullScreen = false;
    QRect m_pickerArea;
    const std::vector<FileGroupCopy>* m_fileGroups = nullptr;
    int m_pickerShown = 1;
    CCxTressloButton* m_foldButton = nullptr;
    QPointer<QWidget> m_keyTarget;
    QPointer<QWidget> m_topBar;
    CGMap* m_map = nullptr;
    CMessageReceiver m_messages;
};
