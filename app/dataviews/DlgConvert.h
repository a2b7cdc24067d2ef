#pragma once

// CDlgConvert: converts one recording over the chosen span to AVI files, the checked channels
// one by one (video copied, one file each) or all in one re-encoded, tiled file, into the
// output folder of the settings. The batch dialog drives it entry by entry without messages
// and reads whether the entry failed.
//
// The engine reports on its conversion thread; the callback only posts WM_CONVERT_NOTIFY:
// wParam the engine's state (0 progress, 1 ended, 2 the output refused a write or the
// recording could not be read to the span's end), lParam the
// run number (high 32 bits) and the engine's value (low 32 bits). Every block converted gets
// a new run number, so a notification of an earlier block is ignored.

#include <memory>
#include <vector>

#include "AVConvertor.h"
#include "AppMessageBox.h"
#include "ConvertPlan.h"
#include "DlgExportBase.h"
#include "PrivateMessages.h"

class CDlgConvert : public CDlgExportBase {
    Q_OBJECT
public:
    enum { IDC_STATIC_NAMING = 1039, IDC_COMBO_NAMING = 1040 };
    // Texts of this Linux build.
    enum {
        kTextPathTooLong = 92801,
        kTextWriteFailed = 92802,  // "%s": the output file
        kTextCannotCreate = 92803,
        kTextTooManyChannels = 92804,
        kTextFilesNotWhole = 92808,    // heads the list of files a run could not write whole
        kTextWriteRefused = 92809,     // why: the output refused a write
        kTextNotFinished = 92810,      // why: the file could not be finished
        kTextStoppedHolds = 92811,     // "%s": how much a stopped file holds
        kTextIncompleteHolds = 92812,  // "%s": how much a file cut by a failure holds
        kTextSourceEnded = 92814,      // why: the recording could not be read to the end
    };

    // `engine`: null for the linked engine (tests hand a stand-in that outlives the dialog).
    explicit CDlgConvert(QWidget* parent = nullptr, IConvertEngine* engine = nullptr);
    ~CDlgConvert() override;

    // The recording, its terminal texts and the name block of the plug-in that reads it
    // (null: every plug-in in turn). Ignored while converting.
    void SetFileGroup(const FileGroupRecord& group, const TerminalInfo& terminal,
                      const char* pluginKey = nullptr);
    // The span in seconds from the recording's start; a start outside the recording becomes
    // its start, an end outside it its end.
    void SetTimeSpan(int startSecond, int endSecond);
    bool IsConverting() const { return m_convertor.IsOpen(); }
    // Starts as the convert button does; `report` 0 shows no message (an unattended batch).
    // Refused (false) while a conversion runs: a batch never stops one started by hand.
    bool StartFromBatch(int report);
    // Stops and closes the running conversion; false when the engine could not finish the
    // file.
    bool StopConversion();
    // The last run (since the last start) had a failure: nothing opened, a cancelled password,
    // a refused start or check, an output that refused a write or could not be finished.
    bool LastRunFailed() const { return m_failed; }
    // Every run started gets a new number; the batch knows its entry's run by it.
    uint32_t RunSerial() const { return m_runSerial; }
    // The last run ended by itself with every file finished whole (not stopped, no failure).
    bool LastRunWhole() const { return m_runEnded && !m_failed && !m_stopped; }
    QComboBox* NamingCombo() const { return m_naming; }
    uintptr_t ReceiverId() const { return m_messages.Id(); }
    uint32_t RunNumber() const { return m_run; }

protected:
    void OnStartStop() override;
    bool IsBusy() const override { return IsConverting(); }
    void StopJob() override;
    bool ConfirmsClose() const override { return m_report != 0; }
    QString OutputFolder(bool create) const override;
    void StoreOutputFolder(const QString& folder) override;
    bool CanShowFile(const QString& path) const override;

private:
    struct RunTag {
        uintptr_t receiver;
        uint32_t run;
    };
    static void OnConvertCallBack(int32_t state, int32_t value, void* user);

    void OnMessage(CMessageEvent& message);
    // Starts a run, or stops the one running; `report` 0 shows no message.
    void StartStop(int report);
    // The operator stopped the run (the stop button, or closing the dialog).
    void StopByOperator();
    // The file just closed is not whole: remembered with why (the system's reason when it gave
    // one, else the text `reason`), and shown with what it holds under its partial name;
    // `detail` goes to the log.
    void FileNotWhole(int reason, int systemError = 0, const QString& detail = QString());
    // Why a file failed: the system's own words (`systemError`, errno) when it gave them, else
    // the text `reason`.
    QString WhyText(int reason, int systemError) const;
    // How much of the span the last output holds, as "00:00:12 / 00:01:00, 2.3 MB".
    QString HeldText() const;
    // The list of files not written whole, with why; empty when none.
    QString NotWholeText() const;
    void OnChecksChanged();
    // The audio choice lists the channels of `rows`; the channel chosen before stays chosen
    // with `keepChoice` when it is among them, else the first is.
    void FillAudioCombo(const std::vector<int>& rows, bool keepChoice);
    // Shows the text, with `detail` on a line of its own, unless the batch drives the dialog;
    // `sign` is the box's sign (a failure's is the warning sign).
    void Report(int number, const QString& detail = QString(), unsigned sign = MB_ICONINFORMATION);
    // A failure that ends the run: what failed (the text) and why (`detail`), also logged.
    void Fail(int number, const QString& detail = QString());
    void ConvertNext();
    // The run's end: "Finished." when every file is whole, else the files that are not.
    void EndRun();
    // Opens and starts one block; false when it did not start (reported).
    bool ConvertBlock(const std::vector<int>& rows, bool reencode, int audioIndex);

    CMessageReceiver m_messages;
    CAVConvertor m_convertor;
    QComboBox* m_naming;
    TerminalInfo m_terminal{};
    char m_key[AVPLAY_KEY_SIZE] = {};
    std::vector<int> m_queue;  // rows still to convert one by one
    std::vector<std::unique_ptr<RunTag>> m_tags;
    QString m_final;  // the name the file being written gets once whole
    uint32_t m_run = 0;
    uint32_t m_runSerial = 0;
    // The files of this run that are not whole, and why.
    std::vector<std::pair<QString, QString>> m_notWhole;
    int m_outputError = 0;  // the system's reason of the last stopped block's output failure
    int64_t m_doneMs = -1;  // the engine's last position, ms from the recording's start
    int m_startSeconds = 0;
    int m_endSeconds = 0;
    int m_report = 1;
    bool m_failed = false;
    bool m_stopped = false;
    bool m_runEnded = false;
    bool m_allInOne = false;
    bool m_updating = false;
};
