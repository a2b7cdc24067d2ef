#pragma once

// One cell of the preview pages: the recording's first picture (a CWndImg child, id 1001)
// over four lines of text (kind, start time, duration and, with "ShowAlarmType" on, the alarm
// types). Clicks, double clicks and right clicks on the cell or its picture are posted to the
// page as WM_PREVIEW_SELECT (1000, 1001, 1034) with the cell's slot. Every setter works on
// the UI thread only; a call from another thread changes nothing and is logged.

#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "PrivateMessages.h"
#include "ShellFunctions.h"

class CWndImg;

class CWndPreview : public QWidget {
    Q_OBJECT
public:
    enum { kPictureId = 1001 };
    enum { kClick = 1000, kDoubleClick = 1001, kRightClick = 1034 };

    explicit CWndPreview(QWidget* parent = nullptr);
    ~CWndPreview() override;

    // Where WM_PREVIEW_SELECT goes (the page).
    void SetNotify(uintptr_t receiver) { m_notify = receiver; }
    void SetSlot(int slot) { m_slot = slot; }
    int GetSlot() const { return m_slot; }
    // False when the file does not exist (the picture keeps what it had).
    bool SetImageFile(const QString& path);
    QString GetImageFile() const;
    void SetIndex(int index);
    int GetIndex() const { return m_index; }
    // The four texts of a group, or all emptied for null.
    void SetRecord(const FileGroupRecord* group);
    // Says over the picture that the recording gave none (it could not be opened or showed
    // nothing), or takes that note away.
    void ShowNoPicture(bool shown);
    QString PictureNote() const;
    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected != 0; }
    QString KindText() const { return m_kind; }
    QString StartText() const { return m_start; }
    QString DurationText() const { return m_duration; }
    QString AlarmText() const { return m_alarm; }
    bool IsAlarm() const { return m_alarmFlag != 0; }
    CWndImg* Picture() const { return m_picture; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool OnUiThread(const char* what) const;
    void Post(int code) const;
    void OnMessage(CMessageEvent& message);

    CWndImg* m_picture = nullptr;
    QRect m_frame;
    QRect m_textArea;
    int m_slot = 0;
    int m_selected = 0;
    int m_textSize = 12;
    QString m_kind;
    QString m_start;
    QString m_duration;
    QString m_alarm;
    int m_index = -1;
    int m_alarmFlag = 0;
    uintptr_t m_notify = 0;
    CMessageReceiver m_messages;
};
