#pragma once

// CDlgFileList: the file panel's second content page. Two report lists that overlay each
// other, the file list (1128) and the alarm list (1127), with a tab button for each, and two
// buttons that run the main dialog's open-folder (1137) and find-file (1138) commands. A click
// on a row of the file list tells the main dialog (WM_FILELIST_NOTIFY 1020, row); a double
// click asks it to play the row (1021, row) and to show the video panel. Only a real row does
// either. The program fills neither list: the page shows their column headers.

#include <QWidget>
#include <initializer_list>
#include <utility>

class CCxTressloButton;
class QPushButton;
class QTableWidget;

class CDlgFileList : public QWidget {
    Q_OBJECT
public:
    enum : int {
        IDC_LIST_ALARM = 1127,
        IDC_LIST_FILE = 1128,
        IDC_BTN_FILE_TAB = 1129,
        IDC_BTN_ALARM_TAB = 1130,
        IDC_BTN_FIND_FOLDER = 1137,
        IDC_BTN_FIND_FILE = 1138,
    };
    // WM_FILELIST_NOTIFY values.
    enum : int { kRowClick = 1020, kRowPlay = 1021 };
    // WM_SWITCH_PANEL value of the video panel.
    static constexpr int kVideoPanel = 1114;

    explicit CDlgFileList(QWidget* parent = nullptr);
    ~CDlgFileList() override;

    // A click or double click on a row of the file list (-1: on no row).
    void OnFileListClick(int row);
    void OnFileListDoubleClick(int row);
    // The tab buttons.
    void ShowFileList();
    void ShowAlarmList();

    QTableWidget* GetFileList() const { return m_fileList; }
    QTableWidget* GetAlarmList() const { return m_alarmList; }
    QWidget* GetControl(int id) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTableWidget* MakeList(int id, const std::initializer_list<std::pair<int, int>>& columns);

    QTableWidget* m_fileList = nullptr;
    QTableWidget* m_alarmList = nullptr;
    CCxTressloButton* m_fileTab = nullptr;
    CCxTressloButton* m_alarmTab = nullptr;
    QPushButton* m_findFolder = nullptr;
    QPushButton* m_findFile = nullptr;
};
