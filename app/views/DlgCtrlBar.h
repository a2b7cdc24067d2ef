#pragma once

// CDlgCtrlBar: the skinned strip under the video windows. It carries the play buttons, the
// play-progress bar (507) with the operator's clip marks, the volume slider (502) and four
// texts: the play position against the duration, the recording's time span, the time of the
// current picture and the play speed. Every button click becomes one WM_CTRLBAR_COMMAND
// (wParam = the button's id) to the video view; the two bars report to the video view
// themselves (WM_PROGRESS_*, wParam 507 or 502). The bar itself plays nothing.
//
// Pictures come from the theme root's "play_ctrl_bar/" folder; a missing one draws nothing.

#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "AVFileRecords.h"
#include "ClipMarks.h"
#include "SystemTime.h"

class CCxTressloButton;
class CImgBase;
class CMessageReceiver;
class CStaticProgress;

// What the bar reads of its video view.
class CtrlBarOwner {
public:
    virtual ~CtrlBarOwner() = default;
    // The engine rate code the view plays at (0 normal speed).
    virtual int GetPlayRate() const = 0;
    // The clip the operator is marking, in seconds from the recording's start; -1 unset.
    virtual int GetClipStart() const = 0;
    virtual int GetClipEnd() const = 0;
};

// One marked clip: its seconds and the places of its two marks on the bar.
struct ClipMark {
    int32_t start = -1;
    int32_t end = -1;
    QRect startMark;
    QRect endMark;
};

class CDlgCtrlBar : public QWidget, public IClipMarks {
    Q_OBJECT
public:
    // Button ids.
    enum : int {
        IDC_BTN_PLAY = 1115,
        IDC_BTN_STOP = 1116,
        IDC_BTN_FULLSCREEN = 1117,
        IDC_BTN_AVI = 1118,
        IDC_BTN_CAPTURE = 1119,
        IDC_BTN_REPORT = 1120,
        IDC_BTN_WND1 = 1122,
        IDC_BTN_WND4 = 1123,
        IDC_BTN_WND9 = 1124,
        IDC_BTN_SOUND = 1125,
        IDC_BTN_GPS = 1126,
        IDC_BTN_FAST = 1144,
        IDC_BTN_SLOW = 1145,
        IDC_BTN_NEXT_FRAME = 1146,
        IDC_BTN_PRIOR_FRAME = 1147,
        IDC_BTN_NEXT_SECTION = 1148,
        IDC_BTN_PRIOR_SECTION = 1149,
        IDC_BTN_MAGNIFY = 1192,
        IDC_BTN_SHRINK = 1193,
        IDC_BTN_AVITIME = 1194,
        IDC_PROGRESS = 507,
        IDC_SLIDER_SOUND = 502,
    };
    static constexpr int kHeight = 70;

    // Where the four texts stand as the bar draws them, and what they read there. A text
    // with an empty rectangle is not drawn (no room for it).
    struct TextPlaces {
        QRect speed;
        QRect span;
        QRect clock;
        QRect position;
        QString spanText;
        QString clockText;
    };

    // How the button row is spaced: its margin at both ends, the button size, the gap between
    // two buttons and the room taken by a separator.
    struct RowFit {
        int margin = 6;
        int size = 30;
        int gap = 2;
        int separatorGap = 7;
    };
    // The widest spacing of `buttons` buttons with `separators` separators that a bar `width`
    // pixels wide holds; below that, buttons smaller than 30 pixels.
    static RowFit FitRow(int width, int buttons, int separators);

    explicit CDlgCtrlBar(QWidget* parent = nullptr);
    ~CDlgCtrlBar() override;

    void SetOwner(CtrlBarOwner* owner) { m_owner = owner; }
    // The video view's receiver: button commands, and the two bars' notifications.
    void SetNotifyWnd(uintptr_t receiver);
    // The bar's own receiver id: WM_CTRLBAR_NOTIFY sent here goes on to the video view.
    uintptr_t GetReceiverId() const;

    // Any button click.
    void OnCommandButton(int id);
    // Play pictures and tooltip while paused or stopped, pause pictures while playing.
    void SetPlayButton(bool paused);
    void SetSoundButton(bool on);
    // The zoom buttons back to their normal pictures (play stopped).
    void ResetZoomButtons();
    void SetFileInfo(const PlayInfo& info, int durationSeconds);
    void SetPlayTime(int seconds);
    // No recording: the span, position and clock texts empty, as before the first play.
    void ClearFileInfo();
    void RefreshSpeed();
    void RefreshClipMarks();
    // IClipMarks
    void AddClipMark(int start, int end) override;
    void RemoveClipMark(int index) override;
    void ClearClipMarks() override;

    CStaticProgress* GetProgress() const { return m_progress; }
    CStaticProgress* GetVolumeSlider() const { return m_volume; }
    CCxTressloButton* GetButton(int id) const;
    // Every button, in the order of the row (the sound button last).
    std::vector<int> ButtonIds() const;

    const QString& GetPositionText() const { return m_positionText; }
    const QString& GetSpanText() const { return m_spanText; }
    const QString& GetClockText() const { return m_clockText; }
    const QString& GetSpeedText() const { return m_speedText; }
    const std::vector<ClipMark>& GetClipMarks() const { return m_clipMarks; }
    QRect GetMarkA() const { return m_markA; }
    QRect GetMarkB() const { return m_markB; }
    const QRect& GetTimeRect() const { return m_timeRect; }
    const QRect& GetSpeedRect() const { return m_speedRect; }
    const QRect& GetSeparator(int i) const { return m_separator[i & 1]; }
    // The texts' places for the bar's present size, texts and main window state.
    TextPlaces PlaceTexts() const;

    // The place of a mark for a second on a progress bar `width` pixels wide; empty for a
    // duration of 0 or a second of -1.
    static QRect MarkRect(int second, int durationSeconds, int width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void AddButton(int id, const char* picture, int tooltip);
    void SetButtonPictures(int id, const QString& picture);
    void Layout();
    QRect MarkFor(int second) const;
    QString PicturePath(const QString& name) const;
    bool ShowsReport() const { return m_showReport; }

    std::map<int, CCxTressloButton*> m_buttons;
    std::vector<int> m_rowOrder;
    CtrlBarOwner* m_owner = nullptr;
    uintptr_t m_notify = 0;
    std::unique_ptr<CMessageReceiver> m_receiver;
    QRect m_timeRect;
    QRect m_speedRect;
    QRect m_separator[2];
    QString m_positionText;
    QString m_spanText;
    QString m_clockText;
    QString m_speedText;
    int m_duration = 0;
    SYSTEMTIME m_start{};
    QRect m_markA;
    QRect m_markB;
    std::vector<ClipMark> m_clipMarks;
    std::unique_ptr<CImgBase> m_separatorPicture;
    CStaticProgress* m_progress = nullptr;
    CStaticProgress* m_volume = nullptr;
    bool m_showReport = true;
};
