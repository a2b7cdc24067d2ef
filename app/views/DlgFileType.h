#pragma once

// CDlgFileType: the filter strip at the top of the file panel. Three rows of toggle buttons:
// the local drives as folder buttons plus a browse button (the main dialog's open-folder
// command); the kinds of recording (all, plain, alarm of the types chosen in CDlgAlarmType);
// the two-hour periods of the day. The query button hands the filters to the main dialog,
// which reads them back with the getters. Choosing a drive asks the file panel to search it.
//
// Drives come and go: the main dialog passes mount-table changes to OnDeviceChange, and the
// folder row is rebuilt three seconds after the last change (timer 2012 checks each second).
// A rebuild keeps the chosen drive while it is mounted; when it left, no drive is chosen, so
// the next click searches. A drive button shows as chosen only after it was clicked.

#include <QCheckBox>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "ShellFunctions.h"
#include "TipSmart.h"

class CButtonSTEX;
class CCxTressloButton;
class QLabel;
class QTimer;

// One kind of the alarm row.
struct AlarmKindItem {
    QCheckBox* check = nullptr;
    int32_t value = -1;  // -1 all, 0 plain, 1 alarm
    QString caption;
    int32_t width = 0;
};

class CDlgFileType : public QWidget {
    Q_OBJECT
public:
    enum : int {
        IDC_BTN_PREVIEW_PAGE = 1176,
        IDC_BTN_LIST_PAGE = 1177,
        IDC_STATIC_FOLDER = 1156,
        IDC_STATIC_ALARM = 1157,
        IDC_STATIC_TIME = 1158,
        IDC_FOLDER_FIRST = 201,
        IDC_BROWSE = 299,
        IDC_KIND_ALL = 301,
        IDC_KIND_PLAIN = 302,
        IDC_KIND_ALARM = 303,
        IDC_HOUR_FIRST = 401,
        IDC_HOUR_LAST = 412,
        IDC_ALL_HOURS = 499,
        IDC_QUERY = 501,
        IDC_CHOOSER = 502,
        kDriveTimer = 2012,
    };
    // WM_FILETYPE_NOTIFY values.
    enum : int { kPageSwitch = 1022, kFolderChosen = 1023 };
    // WM_FILE_PANEL_COMMAND value of the query button.
    enum : int { kQuery = 1032 };
    // Device events (OnDeviceChange).
    enum : uint32_t { kDeviceArrival = 0x8000, kDeviceRemoveComplete = 0x8004 };
    static constexpr int kTimerInterval = 1000;
    static constexpr uint32_t kRebuildDelay = 3000;
    static constexpr int kMaxDriveWidth = 120;

    using TickSource = std::function<uint32_t()>;
    using DriveSource = std::function<std::vector<LocalDrive>()>;
    // Runs the alarm-type chooser on the mask; true on OK.
    using AlarmTypeChooser = std::function<bool(int32_t* mask)>;

    explicit CDlgFileType(QWidget* parent = nullptr);
    ~CDlgFileType() override;

    // Test seams; each defaults to the real thing (steady clock, mounted volumes, the dialog).
    void SetTickSource(TickSource source) { m_tick = std::move(source); }
    void SetDriveSource(DriveSource source) { m_driveSource = std::move(source); }
    void SetAlarmTypeChooser(AlarmTypeChooser chooser) { m_chooser = std::move(chooser); }

    // The strip's start-up: drives, alarm kinds (when "ShowAlarmType" is on), the controls.
    void Initialize();

    int32_t GetAlarmType() const;
    bool IsAlarmFilter() const;
    int32_t GetHourMask() const;
    QString GetFolder() const { return m_currentFolder; }
    int GetRequiredHeight() const { return m_requiredHeight; }
    void EnableControls(bool enable);
    // Lays the rows out again (the event labels of a search are not used).
    void RefreshLayout(const std::vector<QString>& eventLabels = {});
    // A device event from the main dialog: 0 with a null data pointer; arrival and removal
    // start the drive refresh.
    int OnDeviceChange(uint32_t event, const void* data);
    // A click on the control, or a command of the same id.
    void OnCommand(int id);
    // A tick of the drive timer.
    void OnTimer(int id);

    // What the strip holds now.
    int GetSelectedFolder() const { return m_selectedFolder; }
    const std::vector<LocalDrive>& GetDrives() const { return m_drives; }
    const std::vector<AlarmKindItem>& GetAlarmItems() const { return m_alarmItems; }
    bool IsAlarmKindTicked(int index) const;
    int32_t GetHourMaskBits() const { return m_hourMask; }
    int32_t GetAlarmTypeMask() const { return m_alarmTypeMask; }
    bool IsDriveTimerActive() const;
    QWidget* GetControl(int id) const;
    std::vector<CCxTressloButton*> GetFolderButtons() const { return m_folderButtons; }
    std::vector<CButtonSTEX*> GetHourButtons() const { return m_hourButtons; }

signals:
    // WM_FILETYPE_NOTIFY to the file panel: a folder was chosen (1023, 0), or a page (1022,
    // 1176 or 1177).
    void fileTypeNotify(int wParam, int lParam);
    // The strip needs more height than it has: the file panel lays its children out again.
    void layoutRequest();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ReadDrives();
    void ReadAlarmItems();
    void BuildControls();
    void BuildFolderRow();
    void SelectFolder(int index);
    void ToggleAllKinds();
    void ToggleKind(int index);
    void ShowKinds();
    void ToggleAllHours();
    void ToggleHour(int k);
    void ShowHours();
    void ChooseAlarmTypes();
    void RefreshDrives();
    QString ThemeFile(const QString& name) const;

    QWidget* m_pageListButton = nullptr;
    QWidget* m_pagePreviewButton = nullptr;
    QLabel* m_timeLabel = nullptr;
    QLabel* m_folderLabel = nullptr;
    QLabel* m_alarmLabel = nullptr;
    std::vector<CCxTressloButton*> m_folderButtons;
    std::vector<CButtonSTEX*> m_hourButtons;
    CCxTressloButton* m_queryButton = nullptr;
    CCxTressloButton* m_chooserButton = nullptr;
    std::vector<LocalDrive> m_drives;
    std::vector<AlarmKindItem> m_alarmItems;
    uint8_t m_alarmChecks[64] = {};
    int32_t m_hourMask = 0;
    int32_t m_alarmTypeMask = -1;
    int m_selectedFolder = -1;
    QString m_currentFolder;
    int m_requiredHeight = 0;
    QFont m_font;
    uint32_t m_deviceTick = 0;
    CTipSmart m_tip;
    QTimer* m_driveTimer = nullptr;
    TickSource m_tick;
    DriveSource m_driveSource;
    AlarmTypeChooser m_chooser;
    bool m_initialized = false;
};
