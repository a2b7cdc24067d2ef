// The conversion dialog against a scripted engine: what each answer of the engine and of the
// operator leads to (messages, failures, files, controls), and notifications of earlier runs.

#include "DlgConvert.h"
#include "DlgConvertBatch.h"
#include "DlgCtrlBar.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>
#include <cstring>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "Language.h"
#include "PasswordPrompt.h"
#include "PathManager.h"
#include "QtTestSupport.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// An engine that answers as a test scripts it and keeps what it was asked.
class ScriptedEngine : public IConvertEngine {
public:
    std::deque<int> openResults;  // one per open; 0 hands out a handle
    int startResult = 0;
    int stopResult = 0;
    std::vector<int> passwordCounts;  // passwords handed to each open
    std::vector<int> reencodes;
    std::vector<int> audioChannels;
    std::vector<std::string> startedPaths;
    std::vector<std::pair<int, int>> spans;
    int opened = 0;
    int closed = 0;
    void* user = nullptr;
    AVPLAY_ConvertCallBack callback = nullptr;

    int32_t OpenConvert(const char*, const char (*)[AVPLAY_PATH_SIZE], const int32_t*,
                        int32_t count, int32_t reencode, int32_t audioChannel, const PasswordEntry*,
                        int32_t passwordCount, int32_t* widths, int32_t* heights,
                        AVPLAY_HANDLE* handle) override {
        passwordCounts.push_back(passwordCount);
        reencodes.push_back(reencode);
        audioChannels.push_back(audioChannel);
        const int result = openResults.empty() ? 0 : openResults.front();
        if (!openResults.empty())
            openResults.pop_front();
        if (result == 0) {
            *handle = static_cast<AVPLAY_HANDLE>(100 + ++opened);
            for (int i = 0; i < count; ++i) {
                widths[i] = 352;
                heights[i] = 288;
            }
        }
        return result;
    }
    int32_t SetConvertCallBack(AVPLAY_HANDLE, void* u, AVPLAY_ConvertCallBack cb) override {
        user = u;
        callback = cb;
        return 0;
    }
    int32_t StartConvert(AVPLAY_HANDLE, int32_t startMs, int32_t endMs, const char* path,
                         int32_t) override {
        startedPaths.push_back(path);
        spans.emplace_back(startMs, endMs);
        return startResult;
    }
    int32_t StopConvert(AVPLAY_HANDLE) override { return stopResult; }
    int32_t CloseConvert(AVPLAY_HANDLE) override {
        ++closed;
        return 0;
    }
    // The engine's callback, from its thread as far as the dialog can tell.
    void Report(int state, int value) {
        if (callback)
            callback(state, value, user);
    }
};

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

class ConvertDialog : public testing::Test {
protected:
    void SetUp() override {
        CSetting::Release();
        CSetting* setting = CSetting::Instance();
        setting->SetExecutablePath(QString::fromStdString(testsupport::BinDir() + "korvane"));
        setting->Load({QStringLiteral("korvane")});
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
        SetMessageBoxHandler([this](const QString& text, unsigned type, QWidget*) {
            m_boxes.push_back(text);
            m_signs.push_back(type & 0xF0);
            return (type & 0xF) == MB_OKCANCEL ? m_answer : static_cast<int>(IDOK);
        });
        SetPasswordPromptHandler([this](PasswordAnswer* answer) {
            ++m_prompts;
            if (m_passwords.empty())
                return false;
            answer->text = QString::fromStdString(m_passwords.front());
            answer->remember = 0;
            m_passwords.pop_front();
            return !answer->text.isEmpty();
        });
        m_dialog = std::make_unique<CDlgConvert>(nullptr, &m_engine);
    }
    void TearDown() override {
        m_dialog.reset();
        SetMessageBoxHandler({});
        SetPasswordPromptHandler({});
        CSetting::Release();
    }

    QString Output() { return QString::fromStdString(m_home.Data()) + "korvane/Output/"; }

    // Three channels of ten seconds, named after their start time.
    void ShowRecording(int channels = 3) {
        FileGroupRecord group{};
        for (int i = 0; i < channels; ++i) {
            const std::string path =
                "/card/2024-05-02/ch" + std::to_string(i + 1) + "_20240502-143000.avi";
            std::strncpy(group.paths[i], path.c_str(), AV_PATH_SIZE - 1);
            group.channels[i] = i;
        }
        group.count = channels;
        group.start = SYSTEMTIME{2024, 5, 4, 2, 14, 30, 0, 0};
        group.durationMs = 10000;
        TerminalInfo terminal{};
        std::strcpy(terminal.text3, "AB-123");
        m_dialog->SetFileGroup(group, terminal, "libsorvat_aspen.so");
    }
    void Start() { m_dialog->OnCommand(CDlgExportBase::IDC_BTN_START); }
    // The end of a run whose files in `files` (path, why) are not whole.
    static QString NotWhole(const std::vector<std::pair<QString, int>>& files) {
        QString text = Text(CDlgConvert::kTextFilesNotWhole);
        for (const auto& [path, why] : files)
            text += "\n" + path + ": " + Text(why);
        return text;
    }
    QString LastOutputShown() const {
        return static_cast<QLineEdit*>(m_dialog->Control(CDlgExportBase::IDC_EDIT_LAST))->text();
    }
    // The note under the last file's name.
    QString LastOutputNote() const {
        return static_cast<QLabel*>(m_dialog->Control(CDlgExportBase::IDC_STATIC_LAST_NOTE))
            ->text();
    }
    // The engine reports; the dialog gets it through its message queue.
    void Report(int state, int value) {
        m_engine.Report(state, value);
        QCoreApplication::sendPostedEvents();
    }
    QStringList OutputFiles() { return QDir(Output()).entryList(QDir::Files, QDir::Name); }
    static FileGroupRecord Recording(int index) {
        FileGroupRecord group{};
        const std::string path = "/card/clip" + std::to_string(index) + ".avi";
        std::strncpy(group.paths[0], path.c_str(), AV_PATH_SIZE - 1);
        group.count = 1;
        group.start = SYSTEMTIME{2024, 5, 4, 2, 14, 30, 0, 0};
        group.durationMs = 60000;
        return group;
    }

    testsupport::ScopedXdgHome m_home;
    ScriptedEngine m_engine;
    std::unique_ptr<CDlgConvert> m_dialog;
    std::vector<QString> m_boxes;
    std::vector<unsigned> m_signs;  // each box's sign bits
    std::deque<std::string> m_passwords;
    int m_prompts = 0;
    int m_answer = IDOK;
};

struct RunCase {
    const char* name;
    std::vector<int> openResults;
    std::vector<std::string> passwords;  // typed in turn; none left: cancelled
    int startResult;
    std::vector<std::pair<int, int>> reports;  // engine callbacks for the one channel
    int stopResult;
    // What comes of it.
    bool failed;
    std::vector<int> texts;  // language numbers of the messages, in order
    int files;               // files left in the output folder
};
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertRuns : public ConvertDialog, public testing::WithParamInterface<RunCase> {};

TEST_P(ConvertRuns, EndAsTheEngineAnswers) {
    const RunCase& c = GetParam();
    m_engine.openResults.assign(c.openResults.begin(), c.openResults.end());
    m_engine.startResult = c.startResult;
    m_engine.stopResult = c.stopResult;
    m_passwords.assign(c.passwords.begin(), c.passwords.end());
    ShowRecording(1);
    Start();
    for (const auto& [state, value] : c.reports)
        Report(state, value);
    EXPECT_EQ(m_dialog->LastRunFailed(), c.failed);
    std::vector<QString> expected;
    for (int number : c.texts) {
        const bool why = number == CDlgConvert::kTextWriteRefused ||
                         number == CDlgConvert::kTextNotFinished ||
                         number == CDlgConvert::kTextSourceEnded;
        // A file not written whole is named with why, instead of "Finished."; a refused start
        // names the file it would have made (the partial name it was refused takes its own
        // name once whole).
        if (why) {
            expected.push_back(NotWhole({{m_dialog->LastOutput(), number}}));
        } else if (number == 11094) {
            QString path = QString::fromStdString(m_engine.startedPaths.back());
            path.replace(QStringLiteral("-partial.avi"), QStringLiteral(".avi"));
            expected.push_back(Text(number) + "\n" + path);
        } else {
            expected.push_back(Text(number));
        }
    }
    EXPECT_EQ(m_boxes, expected);
    EXPECT_EQ(OutputFiles().size(), static_cast<size_t>(c.files));
    EXPECT_FALSE(m_dialog->IsConverting());
    EXPECT_EQ(m_engine.opened, m_engine.closed);
    EXPECT_TRUE(m_dialog->Control(CDlgExportBase::IDC_PICKER_START)->isEnabled());
    EXPECT_TRUE(m_dialog->NamingCombo()->isEnabled());
    EXPECT_EQ(m_dialog->StartButton()->GetText(), Text(11059));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertRuns,
    testing::Values(RunCase{"Converted", {0}, {}, 0, {{0, 5000}, {1, 10000}}, 0, false, {11082}, 1},
                    RunCase{
                        "PasswordTyped", {2, 0}, {"secret"}, 0, {{1, 10000}}, 0, false, {11082}, 1},
                    RunCase{"PasswordCancelled", {2}, {}, 0, {}, 0, true, {}, 0},
                    RunCase{"PasswordWrongThenCancelled", {2, 2}, {"wrong"}, 0, {}, 0, true, {}, 0},
                    RunCase{"OpenFailed", {1}, {}, 0, {}, 0, true, {11081}, 0},
                    RunCase{"StartRefused", {0}, {}, 1, {}, 0, true, {11094}, 0},
                    RunCase{"OutputRefusedAWrite",
                            {0},
                            {},
                            0,
                            {{0, 2000}, {2, 28}},
                            0,
                            true,
                            {CDlgConvert::kTextWriteRefused},
                            1},
                    RunCase{"RecordingEndedEarly",
                            {0},
                            {},
                            0,
                            {{0, 2000}, {2, AVPLAY_CONVERT_SOURCE_ENDED}},
                            1,
                            true,
                            {CDlgConvert::kTextSourceEnded},
                            1},
                    RunCase{"FileNotFinished",
                            {0},
                            {},
                            0,
                            {{1, 10000}},
                            1,
                            true,
                            {CDlgConvert::kTextNotFinished},
                            1}),
    [](const testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST_F(ConvertDialog, OneByOneGoesThroughTheCheckedChannels) {
    ShowRecording(3);
    m_dialog->List()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    m_dialog->SetTimeSpan(2, 8);
    Start();
    ASSERT_TRUE(m_dialog->IsConverting());
    EXPECT_FALSE(m_dialog->NamingCombo()->isEnabled());
    EXPECT_EQ(m_dialog->StartButton()->GetText(), Text(11060));
    EXPECT_EQ(m_dialog->List()->topLevelItem(0)->text(1), "352 X 288");
    Report(0, 5000);
    EXPECT_EQ(m_dialog->Progress()->value(), 50);
    Report(2, 28);  // the first channel's output fails; the next one goes on
    ASSERT_TRUE(m_dialog->IsConverting());
    Report(1, 8000);
    EXPECT_FALSE(m_dialog->IsConverting());
    EXPECT_EQ(m_engine.spans, (std::vector<std::pair<int, int>>{{2000, 8000}, {2000, 8000}}));
    EXPECT_EQ(m_engine.reencodes, (std::vector<int>{0, 0}));
    // Named after their sources, the start moved to the span's start.
    // Each file names its channel; the one cut short says it is partial.
    EXPECT_EQ(OutputFiles(),
              (QStringList{"ch1_20240502-143002_CH1-partial.avi", "ch3_20240502-143002_CH3.avi"}));
    // The end names the file that failed and why; the other one is whole.
    EXPECT_EQ(m_boxes,
              std::vector<QString>{NotWhole({{Output() + "ch1_20240502-143002_CH1-partial.avi",
                                              CDlgConvert::kTextWriteRefused}})});
    EXPECT_TRUE(m_dialog->LastRunFailed());
    EXPECT_FALSE(m_dialog->LastRunWhole());
}

TEST_F(ConvertDialog, AllInOneReencodesWithTheChosenSound) {
    ShowRecording(3);
    m_dialog->AllInOneBox()->setChecked(true);
    m_dialog->List()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    ASSERT_EQ(m_dialog->Combo()->count(), 2);  // channels 2 and 3 checked
    m_dialog->Combo()->setCurrentIndex(1);
    m_dialog->NamingCombo()->setCurrentIndex(1);
    Start();
    ASSERT_TRUE(m_dialog->IsConverting());
    EXPECT_EQ(m_engine.reencodes, (std::vector<int>{1}));
    EXPECT_EQ(m_engine.audioChannels, (std::vector<int>{1}));  // channel 3, second in the block
    Report(1, 10000);
    const QString name = QFileInfo(m_dialog->LastOutput()).fileName();
    EXPECT_TRUE(name.startsWith("AB-123_")) << name.toStdString();
    EXPECT_TRUE(name.endsWith("_02.avi")) << name.toStdString();
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11082)}));
}

TEST_F(ConvertDialog, ChecksComeFirst) {
    ShowRecording(12);
    m_dialog->AllInOneBox()->setChecked(true);
    Start();
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(CDlgConvert::kTextTooManyChannels)}));
    EXPECT_EQ(m_engine.passwordCounts.size(), 0u);
    m_boxes.clear();
    m_dialog->StartPicker()->setDateTime(m_dialog->FileStart().addSecs(5));
    m_dialog->EndPicker()->setDateTime(m_dialog->FileStart().addSecs(4));
    Start();
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11092)}));
    EXPECT_TRUE(m_dialog->LastRunFailed());
    // A start equal to the end passes.
    m_boxes.clear();
    m_dialog->AllInOneBox()->setChecked(false);
    m_dialog->SetTimeSpan(4, 4);
    Start();
    EXPECT_TRUE(m_dialog->IsConverting());
    EXPECT_EQ(m_engine.spans.back(), std::make_pair(4000, 4000));
}

// The dialog shows nothing of a run before that is not the recording's own or this run's: a
// refused start empties the bar, another recording the last output file; the same recording
// again keeps it.
TEST_F(ConvertDialog, ANewRecordingOrARefusedStartShowsNothingOfTheRunBefore) {
    ShowRecording(1);
    Start();
    Report(1, 10000);
    const QString first = LastOutputShown();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_EQ(m_dialog->Progress()->value(), 100);
    m_dialog->List()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    m_boxes.clear();
    Start();
    EXPECT_EQ(m_boxes, std::vector<QString>{Text(11088)});
    EXPECT_EQ(m_dialog->Progress()->value(), 0);
    EXPECT_EQ(LastOutputShown(), first) << "the recording's own output stays named";
    ShowRecording(1);
    EXPECT_EQ(LastOutputShown(), first);
    ShowRecording(2);
    EXPECT_EQ(LastOutputShown(), QString());
    EXPECT_EQ(m_dialog->LastOutput(), QString());
    EXPECT_EQ(m_dialog->Progress()->value(), 0);
}

TEST_F(ConvertDialog, NotificationsOfEarlierRunsChangeNothing) {
    ShowRecording(2);
    Start();
    void* firstUser = m_engine.user;
    Report(1, 10000);  // the first channel ends; the second starts
    ASSERT_TRUE(m_dialog->IsConverting());
    m_dialog->Progress()->setValue(7);
    m_engine.callback(1, 10000, firstUser);
    m_engine.callback(0, 9000, firstUser);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(m_dialog->IsConverting());
    EXPECT_EQ(m_dialog->Progress()->value(), 7);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ConvertDialog, ABatchRunShowsNoMessages) {
    m_engine.openResults = {1};
    ShowRecording(1);
    m_dialog->StartFromBatch(0);
    EXPECT_TRUE(m_dialog->LastRunFailed());
    EXPECT_TRUE(m_boxes.empty());
    m_dialog->StartFromBatch(0);
    Report(1, 10000);
    EXPECT_FALSE(m_dialog->LastRunFailed());
    EXPECT_TRUE(m_boxes.empty());
}

// The report flag belongs to one run: the operator's own start after a batch run reports.
TEST_F(ConvertDialog, AHandRunAfterABatchRunReportsAgain) {
    m_engine.openResults = {1, 1};
    ShowRecording(1);
    EXPECT_TRUE(m_dialog->StartFromBatch(0));
    EXPECT_TRUE(m_boxes.empty());
    Start();
    EXPECT_EQ(m_boxes, std::vector<QString>{Text(11081)});
}

// A stopped file stays the last output, with a note under its name saying it was stopped and
// how much it holds; a whole one is shown plain.
TEST_F(ConvertDialog, AStoppedFileSaysSoUnderItsName) {
    ShowRecording(1);
    Start();
    const QString path = m_dialog->LastOutput();
    EXPECT_EQ(LastOutputShown(), path);
    Report(0, 4000);
    Start();  // the operator's stop
    EXPECT_FALSE(m_dialog->IsConverting());
    EXPECT_EQ(m_dialog->LastOutput(), path);
    // Only the partial file is there, never the name a whole one gets.
    EXPECT_TRUE(path.endsWith("_CH1-partial.avi")) << path.toStdString();
    EXPECT_EQ(OutputFiles(), QStringList{QFileInfo(path).fileName()});
    QString note = Text(CDlgConvert::kTextStoppedHolds);
    note.replace("%s", "00:00:04 / 00:00:10, 0 bytes");
    EXPECT_EQ(LastOutputShown(), path);
    EXPECT_EQ(LastOutputNote(), "(" + note + ")");
    EXPECT_FALSE(m_dialog->LastRunWhole());
    EXPECT_TRUE(m_boxes.empty());
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    testsupport::SaveTestShot(m_dialog.get(), "convert-stopped-last-output");
    Start();
    Report(1, 10000);
    EXPECT_EQ(LastOutputShown(), m_dialog->LastOutput());
    EXPECT_EQ(LastOutputNote(), "");
    EXPECT_TRUE(m_dialog->LastRunWhole());
    EXPECT_EQ(QFileInfo(m_dialog->LastOutput()).fileName(), "ch1_20240502-143000_CH1_1.avi");
}

// A failure is told under the warning sign, the end of a whole run under the information sign.
TEST_F(ConvertDialog, FailuresShowTheWarningSign) {
    m_engine.openResults = {1, 0, 0};
    ShowRecording(1);
    Start();  // the open fails
    Start();
    Report(2, 28);  // the output refuses a write
    Start();
    Report(1, 10000);  // whole
    ASSERT_EQ(m_boxes.size(), 3u);
    EXPECT_EQ(m_signs, (std::vector<unsigned>{MB_ICONWARNING, MB_ICONWARNING, MB_ICONINFORMATION}));
}

TEST_F(ConvertDialog, ClosingWhileConvertingAsksFirst) {
    ShowRecording(1);
    m_dialog->show();
    Start();
    m_answer = IDCANCEL;
    m_dialog->close();
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_TRUE(m_dialog->IsConverting());
    m_answer = IDOK;
    m_dialog->close();
    EXPECT_FALSE(m_dialog->isVisible());
    EXPECT_FALSE(m_dialog->IsConverting());
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11084), Text(11084)}));
}

TEST_F(ConvertDialog, EnterIsSwallowedAndEscapeHides) {
    ShowRecording(1);
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    m_dialog->StartButton()->setFocus();
    QTest::keyClick(m_dialog.get(), Qt::Key_Return);
    EXPECT_FALSE(m_dialog->IsConverting());
    EXPECT_TRUE(m_dialog->isVisible());
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->isVisible());
}

class ConvertBatch : public ConvertDialog {
protected:
    void SetUp() override {
        ConvertDialog::SetUp();
        m_batch = std::make_unique<CDlgConvertBatch>(nullptr, &m_engine);
        for (int i = 0; i < 3; ++i)
            m_batch->AddItem(Recording(i), 10 * i, 10 * i + 5);
    }
    void TearDown() override {
        m_batch.reset();
        ConvertDialog::TearDown();
    }
    std::vector<int> States() {
        std::vector<int> states;
        for (int i = 0; i < m_batch->GetCount(); ++i)
            states.push_back(m_batch->Entry(i).state);
        return states;
    }
    // The current entry's conversion ends as the engine says; the timer then steps.
    void EndEntry(int state) {
        m_engine.Report(state, 0);
        QCoreApplication::sendPostedEvents();
        m_batch->OnTimer(CDlgConvertBatch::kTimerStep);
    }

    std::unique_ptr<CDlgConvertBatch> m_batch;
};

TEST_F(ConvertBatch, ConvertsTheCheckedEntriesInOrder) {
    m_batch->SetChecked(1, false);
    m_batch->OnCommand(CDlgConvertBatch::IDC_BTN_START);
    ASSERT_TRUE(m_batch->IsRunning());
    EXPECT_EQ(States(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(m_batch->StartButton()->GetText(), Text(11060));
    m_batch->OnTimer(CDlgConvertBatch::kTimerStep);  // still converting: nothing
    EXPECT_EQ(States(), (std::vector<int>{2, 0, 1}));
    EndEntry(1);
    EXPECT_EQ(States(), (std::vector<int>{3, 0, 2}));
    EXPECT_EQ(m_engine.spans.back(), std::make_pair(20000, 25000));
    EndEntry(1);
    EXPECT_EQ(States(), (std::vector<int>{3, 0, 3}));
    EXPECT_FALSE(m_batch->IsRunning());
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11082)}));
    EXPECT_EQ(OutputFiles(), (QStringList{"clip0_CH1.avi", "clip2_CH1.avi"}));
    EXPECT_EQ(CDlgConvertBatch::StateText(0), QString());
    EXPECT_FALSE(m_batch->IsChecked(0));
}

TEST_F(ConvertBatch, FailuresShowInTheListAndTheRunGoesOn) {
    m_engine.openResults = {1, 0, 0};
    m_engine.stopResult = 0;
    m_batch->OnCommand(CDlgConvertBatch::IDC_BTN_START);
    m_batch->OnTimer(CDlgConvertBatch::kTimerStep);  // the open failed at once
    EXPECT_EQ(States(), (std::vector<int>{5, 2, 1}));
    m_batch->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_batch.get()));
    testsupport::SaveTestShot(m_batch.get(), "convert-batch-mixed");
    EndEntry(2);  // the output refused a write
    EXPECT_EQ(States(), (std::vector<int>{5, 5, 2}));
    EXPECT_TRUE(m_boxes.empty());  // nothing stacks over an unattended run
    EndEntry(1);
    EXPECT_EQ(States(), (std::vector<int>{5, 5, 3}));
    QString text = Text(CDlgConvertBatch::kTextFinishedWithFailures);
    text.replace("%s", "2");
    EXPECT_EQ(m_boxes, (std::vector<QString>{text}));
    EXPECT_EQ(m_batch->Model()->data(m_batch->Model()->index(0, 1)).toString(),
              Text(CDlgConvertBatch::kTextFailed));
}

TEST_F(ConvertBatch, AStopLetsTheCurrentEntryFinishAndLeavesTheRest) {
    m_batch->OnCommand(CDlgConvertBatch::IDC_BTN_START);
    m_batch->OnCommand(CDlgConvertBatch::IDC_BTN_START);
    EXPECT_FALSE(m_batch->StartButton()->isEnabled());
    EXPECT_TRUE(m_batch->ConvertDialog()->IsConverting());
    EndEntry(1);
    EXPECT_EQ(States(), (std::vector<int>{3, 4, 4}));
    EXPECT_TRUE(m_batch->StartButton()->isEnabled());
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11082)}));
}

// A conversion the operator started by hand in the batch's own dialog is never cut: the
// list's start is refused with a message while it runs.
TEST_F(ConvertBatch, StartIsRefusedWhileAHandConversionRuns) {
    m_batch->OnListDoubleClick(1);
    CDlgConvert* dialog = m_batch->ConvertDialog();
    dialog->OnCommand(CDlgExportBase::IDC_BTN_START);
    ASSERT_TRUE(dialog->IsConverting());
    m_batch->OnCommand(CDlgConvertBatch::IDC_BTN_START);
    EXPECT_FALSE(m_batch->IsRunning());
    EXPECT_TRUE(dialog->IsConverting());
    EXPECT_EQ(m_boxes, std::vector<QString>{Text(CDlgConvertBatch::kTextHandConversionRuns)});
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(m_engine.startedPaths.size(), 1u);
}

// An entry is converted only by its own run ending whole: the operator stopped it and ran one
// by hand in its place, so the entry failed although the hand run ended well.
TEST_F(ConvertBatch, AnEntryWhoseRunWasCutIsNotConverted) {
    m_batch->OnCommand(CDlgConvertBatch::IDC_BTN_START);
    CDlgConvert* dialog = m_batch->ConvertDialog();
    ASSERT_TRUE(dialog->IsConverting());
    dialog->OnCommand(CDlgExportBase::IDC_BTN_START);  // stop
    dialog->OnCommand(CDlgExportBase::IDC_BTN_START);  // and start by hand
    ASSERT_TRUE(dialog->IsConverting());
    m_batch->OnTimer(CDlgConvertBatch::kTimerStep);  // waits for the hand run
    EXPECT_EQ(States(), (std::vector<int>{2, 1, 1}));
    EndEntry(1);  // the hand run ends whole
    EXPECT_EQ(States(), (std::vector<int>{5, 2, 1}));
    EndEntry(1);
    EndEntry(1);
    EXPECT_EQ(States(), (std::vector<int>{5, 3, 3}));
}

TEST_F(ConvertBatch, ListCommandsWaitForTheRun) {
    m_batch->OnCommand(CDlgConvertBatch::IDC_BTN_START);
    m_batch->OnCommand(CDlgConvertBatch::ID_REMOVE_CHECKED);
    EXPECT_EQ(m_batch->GetCount(), 3);
    EXPECT_FALSE(m_batch->Model()->setData(m_batch->Model()->index(1, 0), Qt::Unchecked,
                                           Qt::CheckStateRole));
    EndEntry(1);
    EndEntry(1);
    EndEntry(1);
    ASSERT_FALSE(m_batch->IsRunning());
    m_batch->OnCommand(CDlgConvertBatch::ID_CHECK_ALL);
    m_batch->SetChecked(1, false);
    m_batch->OnCommand(CDlgConvertBatch::ID_INVERT_CHECKS);
    EXPECT_EQ(
        std::vector<bool>({m_batch->IsChecked(0), m_batch->IsChecked(1), m_batch->IsChecked(2)}),
        std::vector<bool>({false, true, false}));
    m_batch->OnCommand(CDlgConvertBatch::ID_REMOVE_UNCHECKED);
    ASSERT_EQ(m_batch->GetCount(), 1);
    EXPECT_EQ(m_batch->Entry(0).startSecond, 10);
    m_batch->RemoveAll();
    EXPECT_EQ(m_batch->GetCount(), 0);
    m_batch->OnCommand(CDlgConvertBatch::IDC_BTN_START);
    EXPECT_EQ(m_boxes.back(), Text(11088));
}

TEST_F(ConvertBatch, TheControlBarsClipMarksFollowTheList) {
    CDlgCtrlBar bar;
    CDlgConvertBatch batch(nullptr, &m_engine);
    batch.SetCtrlBar(&bar);
    const auto marks = [&] {
        std::vector<std::pair<int, int>> out;
        for (const ClipMark& mark : bar.GetClipMarks())
            out.emplace_back(mark.start, mark.end);
        return out;
    };
    for (int i = 0; i < 4; ++i)
        batch.AddItem(Recording(i), i, i + 1);
    EXPECT_EQ(marks(), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
    batch.SetChecked(0, false);
    batch.SetChecked(2, false);
    batch.OnCommand(CDlgConvertBatch::ID_REMOVE_CHECKED);
    EXPECT_EQ(marks(), (std::vector<std::pair<int, int>>{{0, 1}, {2, 3}}));
    batch.RemoveAll();
    EXPECT_TRUE(marks().empty());
}

TEST_F(ConvertBatch, DoubleClickShowsTheEntryInTheDialog) {
    m_batch->OnListDoubleClick(1);
    CDlgConvert* dialog = m_batch->ConvertDialog();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->StartPicker()->dateTime(), dialog->FileStart().addSecs(10));
    EXPECT_EQ(dialog->EndPicker()->dateTime(), dialog->FileStart().addSecs(15));
    EXPECT_EQ(dialog->List()->topLevelItem(0)->text(2), "/card/clip1.avi");
}

// The batch belongs to the video view, a widget inside the main window: the attached
// conversion dialog opens centred over the view on the screen, not at the view's place
// within its window taken as a place on the screen.
TEST_F(ConvertDialog, TheBatchsDialogOpensOverItsView) {
    QWidget window;
    window.setGeometry(300, 200, 1200, 800);
    QWidget view(&window);
    view.setGeometry(400, 300, 600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CDlgConvertBatch batch(&view, &m_engine);
    batch.AddItem(Recording(0), 0, 5);
    batch.OnListDoubleClick(0);
    CDlgConvert* dialog = batch.ConvertDialog();
    ASSERT_TRUE(dialog->isVisible());
    const QPoint viewCentre = view.mapToGlobal(view.rect().center());
    const QPoint dialogCentre = dialog->geometry().center();
    EXPECT_LE((dialogCentre - viewCentre).manhattanLength(), 4)
        << "dialog centre " << dialogCentre.x() << "," << dialogCentre.y() << ", view centre "
        << viewCentre.x() << "," << viewCentre.y();
}

}  // namespace
