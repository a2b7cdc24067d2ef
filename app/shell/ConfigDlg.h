#pragma once

// CConfigDlg: the system settings dialog, opened from the title bar's system menu and from the
// channel windows' context menu. It edits the overlay texts of the video view (shown, offsets,
// position), the watermark check, the map type with GPS correction and track, the language,
// the window count, the hidden panels, looping, the fast-play threshold and several
// instances; it clears the saved recording password and opens the file-association list.
//
// Everything is written to the settings when the dialog is accepted, except the window count,
// which the video view applies and stores as soon as it is chosen. Accepting checks the
// input/output alarm and ACC offsets (0..720 across, 0..576 down) first and writes nothing
// when one is outside. A change of language or map type restarts the program: the settings'
// restart flag is set and the main window is closed.

#include <QPointer>
#include <QString>
#include <map>
#include <vector>

#include "DlgPopupBase.h"
#include "ShellFunctions.h"

class IVideoWindowCount;
class QCheckBox;
class QComboBox;
class QLineEdit;

class CConfigDlg : public CDlgPopupBase {
    Q_OBJECT
public:
    // Control ids.
    enum {
        IDOK = 1,
        IDCANCEL = 2,
        IDC_CHECK_TRACKGPS = 1014,
        IDC_CHECK_FIXGPS = 1015,
        IDC_COMBO_LANGUAGE = 1017,
        IDC_STATIC_MAP = 1018,
        IDC_STATIC_LANGUAGE = 1019,
        IDC_STATIC_WINDOWS = 1020,
        IDC_CHECK_HIDE_MAP = 1021,
        IDC_CHECK_WATERMARK = 1022,
        IDC_STATIC_VIDEO = 1023,
        IDC_STATIC_ASSOCIATION = 1024,
        IDC_CHECK_IOALARM = 1025,
        IDC_CHECK_HIDE_STATUS = 1026,
        IDC_CHECK_ACC = 1027,
        IDC_CHECK_DRIVER = 1028,
        IDC_CHECK_LICENSENUM = 1029,
        IDC_CHECK_SHOW_BAR = 1030,
        IDC_EDIT_IOALARM_LEFT = 1041,
        IDC_EDIT_IOALARM_TOP = 1042,
        IDC_EDIT_ACC_LEFT = 1043,
        IDC_EDIT_ACC_TOP = 1050,
        IDC_EDIT_DRIVER_LEFT = 1055,
        IDC_EDIT_DRIVER_TOP = 1056,
        IDC_EDIT_LICENSENUM_LEFT = 1061,
        IDC_EDIT_LICENSENUM_TOP = 1062,
        IDC_BTN_CLEAR_PASSWORDS = 1097,
        IDC_COMBO_WNDNUM = 1104,
        IDC_STATIC_PASSWORDS = 1106,
        IDC_COMBO_IOALARM_POS = 1108,
        IDC_COMBO_ACC_POS = 1110,
        IDC_COMBO_DRIVER_POS = 1111,
        IDC_STATIC_MINPLAYRATE = 1113,
        IDC_COMBO_MAPTYPE = 1114,
        IDC_COMBO_LICENSENUM_POS = 1115,
        IDC_COMBO_MINPLAYRATE = 1117,
        IDC_BTN_ASSOCIATION = 1189,
        IDC_CHECK_LOOP = 1205,
        IDC_STATIC_PLAYBACK = 1206,
        IDC_STATIC_DISPLAY = 1207,
        IDC_CHECK_MULTI = 1208,
    };

    // `videoView` applies the window count (without one the count is only stored);
    // `mainWindow` is closed when the program has to start again. Either may be null.
    explicit CConfigDlg(IVideoWindowCount* videoView = nullptr, QWidget* mainWindow = nullptr,
                        QWidget* parent = nullptr);
    ~CConfigDlg() override;

    // The recordings the last search found, whose extensions the file-association list adds;
    // the list must outlive the dialog.
    void SetFoundGroups(const std::vector<FileGroupCopy>* groups) { m_foundGroups = groups; }

    // A control by its id; null for an id the dialog does not have.
    QWidget* Control(int id) const;

public slots:
    // Checks, writes and closes; stays open when a value is refused.
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    template <typename T>
    T* Make(int id);
    QCheckBox* Check(int id) const;
    QComboBox* Combo(int id) const;
    QLineEdit* Edit(int id) const;
    void BuildControls();
    void OnWindowCountChanged(int index);
    void OnClearPasswords();
    void OnFileAssociation();
    // The edit's number; false (with the message shown and the focus on the edit) when it
    // holds none or lies outside 0..max (max < 0: any number).
    bool ReadOffset(int id, int max, int messageNumber, int* value);

    IVideoWindowCount* m_videoView;
    QPointer<QWidget> m_mainWindow;
    const std::vector<FileGroupCopy>* m_foundGroups = nullptr;
    std::map<int, QWidget*> m_controls;
    int m_initialLanguage = -1;
};
