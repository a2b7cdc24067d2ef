#pragma once

// The frame the GPS export and the conversion dialog share: a modeless popup that takes one
// recording (a file group), lists its channels with check boxes, holds the span to export in
// two pickers (recorder wall-clock times, UTC), a choice combo, the "all in one file" box,
// the output folder with its browse and open buttons, the last output file with its show
// button, a progress bar and the start/stop button.
//
// The derived dialog does the work: it answers the start/stop button, says whether a job
// runs, stops it, and names its output folder. The frame asks before closing while a job
// runs (language text 11084), hides instead of closing, and swallows Enter, so a key press
// never starts or ends a job.

#include <QDateTime>
#include <QString>
#include <map>
#include <vector>

#include "AVFileRecords.h"
#include "BrowseFolder.h"
#include "DlgPopupBase.h"

class CCxTextButton;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;

class CDlgExportBase : public CDlgPopupBase {
    Q_OBJECT
public:
    // Control ids.
    enum {
        IDC_EDIT_FOLDER = 1001,
        IDC_BTN_BROWSE = 1002,
        IDC_BTN_OPEN_FOLDER = 1006,
        IDC_EDIT_LAST = 1009,
        IDC_BTN_SHOW_LAST = 1010,
        IDC_BTN_START = 1011,
        IDC_STATIC_FOLDER = 1013,
        IDC_PROGRESS = 1014,
        IDC_STATIC_START = 1016,
        IDC_STATIC_COMBO = 1017,
        IDC_STATIC_END = 1018,
        IDC_LIST = 1023,
        IDC_STATIC_RECORDING = 1029,
        IDC_STATIC_SPAN = 1030,
        IDC_STATIC_CHANNELS = 1031,
        IDC_PICKER_START = 1032,
        IDC_PICKER_END = 1033,
        IDC_COMBO = 1034,
        IDC_CHECK_ALL_IN_ONE = 1035,
        IDC_STATIC_MODE = 1037,
        IDC_STATIC_LAST = 1038,
        IDC_STATIC_LAST_NOTE = 1041,  // what the last output holds, when it is not whole
    };

    // The language numbers that differ between the dialogs.
    struct Texts {
        int title;
        int comboLabel;  // 1017
        int allInOne;    // 1035's caption
        int modeLabel;   // 1037
        int start;       // 1011 while idle
        int stop;        // 1011 while a job runs
    };
    // A list column: heading (language number) and width.
    struct Column {
        int heading;
        int width;
    };

    CDlgExportBase(const Texts& texts, const std::vector<Column>& columns, QWidget* parent);
    ~CDlgExportBase() override;

    // The control with the id, null for none.
    QWidget* Control(int id) const;
    QTreeWidget* List() const { return m_list; }
    QDateTimeEdit* StartPicker() const { return m_start; }
    QDateTimeEdit* EndPicker() const { return m_end; }
    QComboBox* Combo() const { return m_combo; }
    QCheckBox* AllInOneBox() const { return m_allInOne; }
    QProgressBar* Progress() const { return m_progress; }
    CCxTextButton* StartButton() const { return m_btnStart; }
    QString LastOutput() const;

    // A button's command (the buttons call it).
    void OnCommand(int id);
    // A double click on a list row: the row's file shown in the file manager.
    void OnListDoubleClick(int row);

    // The list rows that are checked, in order.
    std::vector<int> CheckedRows() const;
    // The file's start and end as the pickers hold them.
    const QDateTime& FileStart() const { return m_fileStart; }
    const QDateTime& FileEnd() const { return m_fileEnd; }
    // The start and end of the span as the operator reads them in the pickers. A picker still
    // holding the time the dialog set gives it exactly; one the operator changed counts in the
    // whole seconds it shows from the file's start, so that a part of a second the dialog's own
    // time had (the file may end within a second) does not stay hidden in a typed time.
    QDateTime PickedStart() const;
    QDateTime PickedEnd() const;

public slots:
    void reject() override;

protected:
    // The start/stop button.
    virtual void OnStartStop() = 0;
    // A job runs.
    virtual bool IsBusy() const = 0;
    // Stops the running job (the operator confirmed closing).
    virtual void StopJob() = 0;
    // Asks before closing while a job runs.
    virtual bool ConfirmsClose() const { return true; }
    // The output folder (created when asked), and storing a new one.
    virtual QString OutputFolder(bool create) const = 0;
    virtual void StoreOutputFolder(const QString& folder) = 0;
    // A row's file may be shown (the conversion shows only files that exist).
    virtual bool CanShowFile(const QString& path) const;
    // The path column of the list.
    int PathColumn() const { return static_cast<int>(m_columnCount) - 1; }

    // Fills the list (channel, empty middle columns, path; every row checked), the span text
    // and the pickers from the group, and sets the progress to 0.
    void ShowFileGroup(const FileGroupRecord& group);
    // Sets the pickers to the span's start and end (what PickedStart and PickedEnd give while
    // the operator leaves them).
    void SetPickers(const QDateTime& start, const QDateTime& end);
    // The controls as a job starts or ends: 1011's text, the pickers, combo, box and browse
    // button enabled while idle; `more` too.
    void ShowBusy(bool busy, const std::vector<QWidget*>& more = {});
    // The last output file; `note` is shown after it (a file that is not whole says so).
    void SetLastOutput(const QString& path, const QString& note = QString());
    // Shows a language text in the message box.
    int Message(int number, unsigned type = 0);
    QLabel* AddLabel(int id, int number, const QRect& geometry);
    QString Text(int number) const;

    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;

    FileGroupRecord m_group{};

private:
    void BrowseFolder();
    void OpenFolder();

    Texts m_texts;
    size_t m_columnCount;
    std::map<int, QWidget*> m_controls;
    QTreeWidget* m_list;
    QDateTimeEdit* m_start;
    QDateTimeEdit* m_end;
    QComboBox* m_combo;
    QCheckBox* m_allInOne;
    QLineEdit* m_folder;
    QLineEdit* m_last;
    QLabel* m_lastNote;
    QString m_lastPath;
    QProgressBar* m_progress;
    CCxTextButton* m_btnBrowse;
    CCxTextButton* m_btnOpenFolder;
    CCxTextButton* m_btnShowLast;
    CCxTextButton* m_btnStart;
    QLabel* m_span;
    QDateTime m_fileStart;
    QDateTime m_fileEnd;
    QDateTime m_setStart;  // what the dialog last set the pickers to
    QDateTime m_setEnd;
    CBrowseFolder m_browse;
};
