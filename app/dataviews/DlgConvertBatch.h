#pragma once

// CDlgConvertBatch: a list of clips (a recording with a start and an end second) converted one
// after another through the attached conversion dialog. The run starts the checked entries in
// order; every 2 seconds it looks whether the current one has ended and starts the next. An
// entry that did not convert shows as failed and the run goes on; messages wait for the end
// of the run, which says how many failed. The control bar's clip marks follow the list.

#include <QAbstractTableModel>
#include <QTimer>
#include <memory>
#include <vector>

#include "AVFileRecords.h"
#include "AVPlay.h"
#include "ClipMarks.h"
#include "DlgPopupBase.h"

class CCxTextButton;
class CDlgConvert;
class IConvertEngine;
class QLabel;
class QTableView;

#pragma pack(push, 1)
struct ConvertBatchEntry {
    FileGroupRecord group;
    int32_t startSecond;  // from the recording's start
    int32_t endSecond;
    int32_t state;
};
#pragma pack(pop)
static_assert(sizeof(ConvertBatchEntry) == 4608, "batch entry is 4608 bytes");

class CDlgConvertBatch : public CDlgPopupBase {
    Q_OBJECT
public:
    enum State {
        kNotChosen = 0,
        kWaiting = 1,
        kConverting = 2,
        kConverted = 3,
        kLeftOver = 4,
        kFailed = 5,
    };
    enum {
        IDC_BTN_START = 1011,
        IDC_BTN_SHOW_CONVERT = 1192,
        IDC_LIST = 1209,
        IDC_STATIC_INFO = 1210,
        ID_CHECK_ALL = 32809,
        ID_INVERT_CHECKS = 32810,
        ID_REMOVE_CHECKED = 32811,
        ID_REMOVE_UNCHECKED = 32814,
        ID_REMOVE_SELECTED = 32816,
        kTimerStep = 1,
        kStepMs = 2000,
    };
    // Texts of this Linux build.
    enum {
        kTextFailed = 92805,
        kTextStateHeading = 92806,
        kTextFinishedWithFailures = 92807,
        kTextHandConversionRuns = 92813,
        kTextNoEntryChosen = 92830,  // the conversion button with no entry selected
        kTextLeftOver = 92831,       // an entry a stopped run did not reach
    };

    // `engine`: null for the linked engine (tests hand a stand-in).
    explicit CDlgConvertBatch(QWidget* parent = nullptr, IConvertEngine* engine = nullptr);
    ~CDlgConvertBatch() override;

    // The control bar whose clip marks mirror the entries (null: none).
    void SetCtrlBar(IClipMarks* bar) { m_ctrlBar = bar; }
    // The name block of the plug-in that reads the entries' recordings.
    void SetPluginKey(const char* key);

    void AddItem(const FileGroupRecord& group, int startSecond, int endSecond);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const ConvertBatchEntry& Entry(int index) const {
        return m_entries[static_cast<size_t>(index)];
    }
    bool IsRunning() const { return m_running; }

    void OnCommand(int id);
    // A double click on a row: the conversion dialog opens on that entry.
    void OnListDoubleClick(int row);
    // The step timer's work (the timer calls it; tests may too).
    void OnTimer(int id);

    CDlgConvert* ConvertDialog() const { return m_convert.get(); }
    QTableView* List() const { return m_view; }
    QAbstractItemModel* Model() const;
    CCxTextButton* StartButton() const { return m_btnStart; }
    CCxTextButton* ShowConvertButton() const { return m_btnShow; }
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    // The text of a state in the list.
    static QString StateText(int state);

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ListModel;

    void StartRun();
    void StopRun();
    void StartEntry(int index);
    void RemoveRows(const std::vector<int>& rows);
    void ShowMenu(const QPoint& at);
    // The conversion button: the dialog hides when it is shown; otherwise it opens on the
    // entry being converted while a run goes on, else on the selected entry (or the operator
    // is told that none is chosen).
    void ToggleConvertDialog();
    // The conversion dialog, holding entry `row` unless it converts, opens over this dialog.
    void ShowConvertDialog(int row);

    std::vector<ConvertBatchEntry> m_entries;
    std::vector<bool> m_checks;
    std::unique_ptr<ListModel> m_model;
    QTableView* m_view;
    QLabel* m_info;
    CCxTextButton* m_btnStart;
    CCxTextButton* m_btnShow;
    std::unique_ptr<CDlgConvert> m_convert;
    IClipMarks* m_ctrlBar = nullptr;
    char m_key[AVPLAY_KEY_SIZE] = {};
    QTimer m_timer;
    bool m_running = false;
    int m_current = -1;
    uint32_t m_entryRun = 0;  // the conversion dialog's run of the current entry
    int m_failures = 0;
};

// Creates the conversion dialog when `dialog` holds none: with the parent, shown as `show`
// says and centred on its parent (wholly on the screen) when asked.
void CreateDlgConvert(std::unique_ptr<CDlgConvert>* dialog, QWidget* parent, bool show, bool centre,
                      IConvertEngine* engine = nullptr);
