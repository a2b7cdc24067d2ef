#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ExportRoutine.h"
#include "Platterio.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The tool's only window: the TOOLS, LIST and INFORMATION groups, the disk tree with check
// boxes under "Partition", and the commands. Everything it does is reported as lines in the
// information box; the export runs on a thread of its own and reaches the window only
// through queued calls.
class CDiskwalkDlg : public QDialog {
    Q_OBJECT

public:
    // Control ids, kept as the widgets' object names ("1001" and so on).
    enum ControlId {
        IDC_TREE = 1000,
        IDC_EXPORT = 1001,
        IDC_SEARCH_BY_TIME = 1003,
        IDC_SEARCH_IN_ORDER = 1004,
        IDC_FORMAT = 1005,
        IDC_INFORMATION = 1006,
        IDC_LIST = 1007,
        IDC_DETAIL = 1008,
        IDC_IMAGE = 1009,
        IDC_CANCEL_EXPORT = 1010,
    };
    // What a tree item is, kept in its data.
    enum ItemKind { kRoot = 0, kDay = 1, kUnit = 2, kRecord = 3 };
    enum ItemRole { kPositionRole = Qt::UserRole, kKindRole, kValueRole, kRecordRole };

    explicit CDiskwalkDlg(const std::string& image = std::string(), QWidget* parent = nullptr);
    ~CDiskwalkDlg() override;

    // Appends a text at the end of the information box (texts carry their own line ends).
    void AppendInfo(const std::string& text);
    // Names the disk image the commands work on (empty: none).
    void SetImage(const std::string& image);
    const std::string& Image() const { return m_image; }
    bool IsExporting() const { return m_exportRunning; }
    bool IsSearching() const { return m_searching; }

    // The commands, as the buttons and the tree start them.
    void OnFormat();
    void OnDetail();
    void OnSearchByTime();
    void OnSearchInOrder();
    void OnTreeDoubleClick(QTreeWidgetItem* item);
    void OnExport();
    void OnCancelExport();
    void OnChooseImage();
    void OnAbout();

    QTreeWidget* Tree() const { return m_tree; }
    QPlainTextEdit* Information() const { return m_info; }
    QListWidget* List() const { return m_list; }
    QProgressBar* Progress() const { return m_progress; }

    // Tests: called on the export thread after every frame written.
    static void SetFrameHookForTests(std::function<void(int)> hook);
    // Tests: called on the search thread before each search's work.
    static void SetSearchHookForTests(std::function<void()> hook);

signals:
    void exportFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QPushButton* AddButton(const char* text, int id);
    // The first step of FORMAT, DETAIL and the searches: true when the disk has a media part.
    bool MediaPart();
    bool Refused();  // true (and says so) while an export or a search runs
    // Runs `work` on a thread of its own while the window waits with the busy window up
    // (after a short delay, so that quick work does not flash it). `work` touches no widget.
    void RunBusy(const std::string& label, const std::function<void()>& work);
    // Asks whether a running export may be cancelled for closing; cancels and joins it.
    bool ConfirmClose();
    // Checks that the image may be formatted; the reason when not.
    std::string FormatRefusal() const;
    // Opens a search of the media part for `work` (run off the UI thread) and ends it
    // afterwards; false (and says why) when the search cannot be opened.
    bool WithSearch(const std::function<void(uint32_t search)>& work);
    void AddGroup(const std::string& text, int position, ItemKind kind, uint32_t value);
    // Lists under `item` what `query` finds, in place of its earlier children.
    void ListRecords(
        QTreeWidgetItem* item,
        const std::function<int(uint32_t search, CCommList<RecordItem_t>* records)>& query);
    void SearchDay(QTreeWidgetItem* item);
    void SearchUnit(QTreeWidgetItem* item);
    // Lists the recordings under `parent`; `infoResults` holds DR_GetInfo's result of each.
    void AddRecords(QTreeWidgetItem* parent, const std::vector<RecordItem_t>& records,
                    const std::vector<int>& infoResults);
    QTreeWidgetItem* ResetTree();
    std::vector<ExportItem> TickedItems() const;
    void ExportDone(const std::vector<ExportFileResult>& results);
    // Marks the items of files that failed and says which failed.
    void ShowFailures(const std::vector<ExportFileResult>& results);
    void ShowExportControls(bool exporting);
    // The log could not be made or written: a line at once, and a box (after a running
    // export) that says the program goes on without it.
    void OnLogFailed(const std::string& text);
    void ShowLogFailure();

    std::string m_image;
    MediaPartTable m_table{};
    int m_partCount = 0;

    QListWidget* m_list = nullptr;
    QPushButton* m_export = nullptr;
    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_root = nullptr;
    QPushButton* m_searchByTime = nullptr;
    QPushButton* m_searchInOrder = nullptr;
    QPlainTextEdit* m_info = nullptr;
    QLabel* m_imageLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;

    std::thread m_exportThread;
    bool m_exportRunning = false;
    bool m_searching = false;
    std::atomic<bool> m_exportCancel{false};
    std::string m_logFailure;  // the log's failure, still to be shown in a box
};
