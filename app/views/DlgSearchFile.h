#pragma once

// CDlgSearchFile: the find-file chooser. The operator picks a drive (a mounted volume; optical
// ones are left out), one of the date-named recording folders at its root ("NNNN-NN-NN"), a
// time range and a set of channels, whose names come from the main dialog for the chosen
// folder ("I/O_n" when a name is empty). The last row of the channel list, "All", ticks and
// unticks every channel. OK checks that the drive is a readable folder and that the end does
// not come before the start.

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

#include "DlgPopupBase.h"

class CCxTextButton;
class QComboBox;
class QDateTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

class CDlgSearchFile : public CDlgPopupBase {
    Q_OBJECT
public:
    enum {
        IDC_COMBO_DRIVE = 1056,
        IDC_PICKER_START = 1057,
        IDC_PICKER_END = 1058,
        IDC_COMBO_FOLDER = 1091,
        IDC_LIST_CHANNELS = 1093,
    };
    static constexpr int kMaxChannels = 12;
    static constexpr int kIoNameCount = 16;
    static constexpr int kIoNameSize = 20;

    // The main dialog's input/output names of a recording folder: 16 fields of 20 bytes,
    // zeroed before the call.
    using IoNameSource = std::function<void(const QString& folder, char names[][kIoNameSize])>;

    explicit CDlgSearchFile(QWidget* parent = nullptr);
    ~CDlgSearchFile() override;

    // Copies `count` names and numbers (count clamped to 0..12).
    void SetIONames(const QString* names, const int* numbers, int count);
    void SetIoNameSource(IoNameSource source) { m_ioNames = std::move(source); }
    // The drives offered (tests); without it the mounted volumes are.
    void SetDrives(const std::vector<QString>& drives) {
        m_drives = drives;
        m_drivesSet = true;
    }
    void SetTimeRange(const QDateTime& start, const QDateTime& end);

    // After OK: the chosen folder (drive, '/', folder), or empty.
    const QString& FolderPath() const { return m_folderPath; }
    const QDateTime& StartTime() const { return m_startTime; }
    const QDateTime& EndTime() const { return m_endTime; }
    // Channel ticks (1 ticked), one per channel.
    const std::vector<int>& Ticks() const { return m_ticks; }

    QComboBox* DriveCombo() const { return m_driveCombo; }
    QComboBox* FolderCombo() const { return m_folderCombo; }
    QTreeWidget* ChannelList() const { return m_list; }
    QDateTimeEdit* StartPicker() const { return m_start; }
    QDateTimeEdit* EndPicker() const { return m_end; }

    // The date-named folders at the root of a drive, by name.
    static std::vector<QString> DateFolders(const QString& drive);
    // The mounted volumes offered as drives: optical ones left out.
    static std::vector<QString> SearchDrives();

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    QString CurrentDrive() const;
    QString BuildFolderPath() const;
    void FillFolders();
    void RefreshChannelNames();
    void OnItemChanged(QTreeWidgetItem* item);
    void SetTick(int row, bool ticked);

    QComboBox* m_driveCombo;
    QComboBox* m_folderCombo;
    QDateTimeEdit* m_start;
    QDateTimeEdit* m_end;
    QTreeWidget* m_list;
    CCxTextButton* m_btnOK;
    CCxTextButton* m_btnCancel;
    QDateTime m_startTime;
    QDateTime m_endTime;
    QString m_driveText;
    std::vector<QString> m_names;
    std::vector<int> m_numbers;
    std::vector<int> m_ticks;
    std::vector<QString> m_drives;
    bool m_drivesSet = false;
    int m_allFlag = 0;
    bool m_updating = false;
    QString m_folderPath;
    IoNameSource m_ioNames;
};
