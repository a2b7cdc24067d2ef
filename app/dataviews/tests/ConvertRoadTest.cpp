// The conversion dialog on the real engine and the AVI-family plug-in, on the test run's X
// server: three channels one by one and all in one, checked with ffprobe, and a screenshot
// of a conversion running.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "ConvertEngine.h"
#include "ConvertFixture.h"
#include "DlgConvert.h"
#include "DlgConvertBatch.h"
#include "Language.h"
#include "PathManager.h"
#include "QtTestSupport.h"
#include "ScopedXdgHome.h"
#include "Setting.h"

namespace {

using testsupport::TempDir;

// Each test runs a real conversion into the output folder under a fresh XDG home, with message
// boxes answered and recorded rather than shown.
class ConvertRoad : public testing::Test {
protected:
    // The engine is set up once for the whole suite and released after its last test.
    static void SetUpTestSuite() { ASSERT_EQ(AVPLAY_Initialize(), 0); }
    static void TearDownTestSuite() { AVPLAY_UnInitialize(); }

    void SetUp() override {
        // Each test needs ffmpeg to make its recordings and probe the output.
        ASSERT_TRUE(convtest::HaveFfmpeg());
        // Releasing first makes Instance build fresh settings that load under this test's home.
        CSetting::Release();
        CSetting* setting = CSetting::Instance();
        setting->SetExecutablePath(QString::fromStdString(testsupport::BinDir() + "korvane"));
        setting->Load({QStringLiteral("korvane")});
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
        // Each box's text is kept in m_boxes and answered IDOK, so no box waits for a user.
        SetMessageBoxHandler([this](const QString& text, unsigned, QWidget*) {
            m_boxes.push_back(text);
            return static_cast<int>(IDOK);
        });
        // Three channels of four seconds, each file named after its start time.
        FileGroupRecord& group = m_group;
        // The recordings are named ch1_083000.avi to ch3_083000.avi, and the loop takes the
        // group's start from the last one.
        for (int i = 0; i < 3; ++i) {
            convtest::Recording rec = convtest::MakeRecording(4, i);
            rec.rec.channel = i;
            m_start = rec.rec.start;
            const std::string path =
                convtest::WriteRecording(m_dir, "ch" + std::to_string(i + 1) + "_083000.avi", rec);
            ASSERT_FALSE(path.empty());
            // Copying at most AV_PATH_SIZE - 1 bytes leaves the zeroed last byte as the
            // terminator.
            std::strncpy(group.paths[i], path.c_str(), AV_PATH_SIZE - 1);
            group.channels[i] = i;
        }
        group.count = 3;
        group.start = m_start;
        group.durationMs = 4000;
        // The dialog is made only once the group is complete and is shown, then waited on until
        // exposed, so screenshots and clicks see it on screen.
        m_dialog = std::make_unique<CDlgConvert>();
        m_dialog->SetFileGroup(group, TerminalInfo{}, convtest::kAspenKey);
        m_dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    }
    void TearDown() override {
        // The dialog goes before the handler is cleared and the settings released, as it may still
        // use both while closing.
        m_dialog.reset();
        SetMessageBoxHandler({});
        CSetting::Release();
    }

    // Converted files are expected in korvane/Output under the test's XDG data folder.
    QString Output() { return QString::fromStdString(m_home.Data()) + "korvane/Output/"; }
    // A run counts as finished once a box has been recorded and the dialog has stopped converting,
    // waiting up to two minutes.
    bool WaitForFinish() {
        return QTest::qWaitFor([&] { return !m_boxes.empty() && !m_dialog->IsConverting(); },
                               120000);
    }
    QString Text(int number) { return CLanguage::Instance()->GetString(number); }

    testsupport::ScopedXdgHome m_home;
    TempDir m_dir;
    SYSTEMTIME m_start{};
    FileGroupRecord m_group{};
    std::unique_ptr<CDlgConvert> m_dialog;
    std::vector<QString> m_boxes;
};

TEST_F(ConvertRoad, OneByOneGivesAFilePerChannelNamedAfterItsSource) {
    // A span starting at 1 s moves the start in the names from 083000 to 083001.
    m_dialog->SetTimeSpan(1, 3);
    m_dialog->OnCommand(CDlgExportBase::IDC_BTN_START);
    ASSERT_TRUE(m_dialog->IsConverting());
    m_dialog->repaint();  // the screen shows it running without waiting for the event loop
    testsupport::SaveTestShot(m_dialog.get(), "convert-running");
    ASSERT_TRUE(WaitForFinish());
    // Exactly one box is expected, text 11082.
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11082)}));
    EXPECT_FALSE(m_dialog->LastRunFailed());
    const QStringList files = QDir(Output()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files,
              (QStringList{"ch1_083001_CH1.avi", "ch2_083001_CH2.avi", "ch3_083001_CH3.avi"}));
    // From 1 s to 3 s plus half a second, pictures fall at 1.00 s to 3.48 s every 0.04 s: 62 steps
    // plus the first, 63 in all.
    for (const QString& file : files) {
        const std::vector<convtest::ProbeValues> streams =
            convtest::ProbeStreams((Output() + file).toStdString());
        ASSERT_FALSE(streams.empty()) << file.toStdString();
        EXPECT_EQ(streams[0].at("codec_name"), "h264");
        EXPECT_EQ(streams[0].at("width"), "176");
        EXPECT_EQ(streams[0].at("height"), "144");
        // The span as the engine copies it: from the key frame at its start to the last
        // picture before its end and half a second, at 25 pictures a second.
        EXPECT_EQ(streams[0].at("nb_read_frames"), "63") << file.toStdString();
        EXPECT_TRUE(convtest::DecodesCleanly((Output() + file).toStdString(), nullptr));
    }
    // Column 1 of the first row shows the source's size.
    EXPECT_EQ(m_dialog->List()->topLevelItem(0)->text(1), "176 X 144");
    m_dialog->repaint();
    testsupport::SaveTestShot(m_dialog.get(), "convert-finished");
}

TEST_F(ConvertRoad, AllInOneGivesOneTiledFileWithSound) {
    // One file for all channels, which is re-encoded rather than copied.
    m_dialog->AllInOneBox()->setChecked(true);
    m_dialog->OnCommand(CDlgExportBase::IDC_BTN_START);
    ASSERT_TRUE(WaitForFinish());
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11082)}));
    const QStringList files = QDir(Output()).entryList(QDir::Files);
    // The one file takes the first source's name without a channel suffix.
    ASSERT_EQ(files, QStringList{"ch1_083000.avi"});
    const std::vector<convtest::ProbeValues> streams =
        convtest::ProbeStreams((Output() + files[0]).toStdString());
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("codec_name"), "mpeg4");
    // The channels are tiled, so the picture is wider than one 176-pixel channel.
    EXPECT_GT(std::stoi(streams[0].at("width")), 176);
    EXPECT_EQ(streams[1].at("codec_name"), "pcm_s16le");
    EXPECT_TRUE(convtest::DecodesCleanly((Output() + files[0]).toStdString(), nullptr));
}

// One channel of the recording as a batch entry.
FileGroupRecord Channel(const FileGroupRecord& group, int channel) {
    // The copy keeps the start and duration; only the paths, channels and count change.
    FileGroupRecord one = group;
    // Clearing every path leaves no other channel's path behind slot 0.
    std::memset(one.paths, 0, sizeof one.paths);
    std::memcpy(one.paths[0], group.paths[channel], AV_PATH_SIZE);
    one.channels[0] = group.channels[channel];
    one.count = 1;
    return one;
}

// The single dialog is hidden so only the batch window is on screen.
TEST_F(ConvertRoad, ABatchOfThreeGivesThreeFiles) {
    m_dialog->hide();
    CDlgConvertBatch batch;
    batch.SetPluginKey(convtest::kAspenKey);
    // Each entry converts seconds 0 to 2 of its channel, so the start in the names stays 083000.
    for (int i = 0; i < 3; ++i)
        batch.AddItem(Channel(m_group, i), 0, 2);
    batch.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&batch));
    batch.OnCommand(CDlgConvertBatch::IDC_BTN_START);
    ASSERT_TRUE(batch.IsRunning());
    batch.repaint();
    testsupport::SaveTestShot(&batch, "convert-batch-running");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !batch.IsRunning(); }, 120000));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(batch.Entry(i).state, CDlgConvertBatch::kConverted) << i;
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11082)}));
    const QStringList files = QDir(Output()).entryList(QDir::Files, QDir::Name);
    // Batch entries are named after their own source plus the channel suffix.
    EXPECT_EQ(files,
              (QStringList{"ch1_083000_CH1.avi", "ch2_083000_CH2.avi", "ch3_083000_CH3.avi"}));
    for (const QString& file : files)
        EXPECT_TRUE(convtest::DecodesCleanly((Output() + file).toStdString(), nullptr));
}

// A disk that fills: the entry that meets it shows failed and what it wrote plays; the next
// entry, small enough, converts. Run in a child whose files may not grow past 64 KiB.
TEST_F(ConvertRoad, AFullDiskFailsOnlyItsEntry) {
    // The threadsafe style runs the child as a fresh run of the test program, so it sets up its
    // own fixture.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A 12-second recording, long enough to pass the 64 KiB file limit.
    convtest::Recording longer = convtest::MakeRecording(12, 7);
    const std::string path = convtest::WriteRecording(m_dir, "long_083000.avi", longer);
    ASSERT_FALSE(path.empty());
    FileGroupRecord group = Channel(m_group, 0);
    std::strncpy(group.paths[0], path.c_str(), AV_PATH_SIZE - 1);
    group.durationMs = 12000;
    // The child that runs this is a fresh run of the test with folders of its own, which
    // its quick exit would leave behind.
    const auto finish = [&](int code) {
        // Errors from removing the folders are ignored; the exit code alone tells the parent the
        // result.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir.path(), ignored);
        std::filesystem::remove_all(m_home.path(), ignored);
        // _exit skips destructors and exit handlers, so the folders are removed by hand just
        // before it.
        _exit(code);
    };
    const auto run = [&] {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        // 64 KiB caps every file the child writes.
        limit.rlim_cur = limit.rlim_max = 64 * 1024;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            finish(10);
        CDlgConvertBatch batch;
        batch.SetPluginKey(convtest::kAspenKey);
        // The long recording, seconds 0 to 12, is the entry that meets the limit.
        batch.AddItem(group, 0, 12);
        // A span of 0 to 0 keeps the second entry small enough to fit.
        batch.AddItem(Channel(m_group, 1), 0, 0);
        batch.OnCommand(CDlgConvertBatch::IDC_BTN_START);
        if (!QTest::qWaitFor([&] { return !batch.IsRunning(); }, 120000))
            finish(11);
        if (batch.Entry(0).state != CDlgConvertBatch::kFailed)
            finish(12);
        if (batch.Entry(1).state != CDlgConvertBatch::kConverted)
            finish(13);
        // Each failing check exits with its own code, 10 to 15, so the parent's report shows which
        // failed.
        if (m_boxes.size() != 1 || !m_boxes[0].contains("1"))
            finish(14);
        if (!convtest::DecodesCleanly((Output() + "long_083000_CH1-partial.avi").toStdString(),
                                      nullptr))
            finish(15);
        finish(0);
    };
    // Only exit code 0 passes; the output pattern is left empty.
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

// Cut recordings convert what they hold or show as failed; nothing crashes.
TEST_F(ConvertRoad, CutRecordingsConvertWhatTheyHold) {
    // The first channel's whole recording, read to make shorter copies of it.
    QFile whole(QString::fromUtf8(m_group.paths[0]));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // The cut copies hold 100 bytes, a tenth and a half of the recording.
    for (const qsizetype size : {qsizetype(100), bytes.size() / 10, bytes.size() / 2}) {
        const std::string cut = m_dir.file("cut" + std::to_string(size) + "_083000.avi");
        QFile out(QString::fromStdString(cut));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(size));
        out.close();
        FileGroupRecord group = Channel(m_group, 0);
        std::strncpy(group.paths[0], cut.c_str(), AV_PATH_SIZE - 1);
        // Boxes from the previous size are cleared so each size is checked on its own.
        m_boxes.clear();
        m_dialog->SetFileGroup(group, TerminalInfo{}, convtest::kAspenKey);
        m_dialog->OnCommand(CDlgExportBase::IDC_BTN_START);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dialog->IsConverting(); }, 120000));
        ASSERT_FALSE(m_boxes.empty()) << size;
        // Only a run that succeeded and produced a file is expected to decode.
        if (!m_dialog->LastRunFailed() && !m_dialog->LastOutput().isEmpty()) {
            EXPECT_TRUE(convtest::DecodesCleanly(m_dialog->LastOutput().toStdString(), nullptr))
                << size;
        }
    }
}

// The linked engine, with the recording cut to half its size under the conversion at its
// first report (a card pulled while converting).
class CuttingEngine : public IConvertEngine {
public:
    // Takes the path of the source file it will cut.
    explicit CuttingEngine(std::string path) : m_path(std::move(path)) {}
    int32_t OpenConvert(const char* key, const char (*paths)[AVPLAY_PATH_SIZE],
                        const int32_t* channels, int32_t count, int32_t reencode,
                        int32_t audioChannel, const PasswordEntry* passwords, int32_t passwordCount,
                        int32_t* widths, int32_t* heights, AVPLAY_HANDLE* handle) override {
        return m_engine.OpenConvert(key, paths, channels, count, reencode, audioChannel, passwords,
                                    passwordCount, widths, heights, handle);
    }
    int32_t SetConvertCallBack(AVPLAY_HANDLE handle, void* user,
                               AVPLAY_ConvertCallBack callback) override {
        // The dialog's callback and its user pointer are kept, and this engine registers itself in
        // their place.
        m_user = user;
        m_callback = callback;
        return m_engine.SetConvertCallBack(handle, this, &CuttingEngine::OnReport);
    }
    int32_t StartConvert(AVPLAY_HANDLE handle, int32_t startMs, int32_t endMs,
                         const char* outputPath, int32_t value) override {
        return m_engine.StartConvert(handle, startMs, endMs, outputPath, value);
    }
    int32_t StopConvert(AVPLAY_HANDLE handle) override { return m_engine.StopConvert(handle); }
    int32_t CloseConvert(AVPLAY_HANDLE handle) override { return m_engine.CloseConvert(handle); }
    // True once the source has been cut.
    bool Cut() const { return m_cut; }

private:
    // Receives each report from the linked engine before the dialog does.
    static void OnReport(int32_t state, int32_t value, void* user) {
        auto* self = static_cast<CuttingEngine*>(user);
        // Only the first successful cut counts; if truncate fails, m_cut stays false and the next
        // report tries again.
        if (!self->m_cut) {
            const auto size = std::filesystem::file_size(self->m_path);
            // Half the file's current size, e.g. 800,000 bytes cut to 400,000.
            self->m_cut = truncate(self->m_path.c_str(), static_cast<off_t>(size / 2)) == 0;
        }
        // Every report is passed on unchanged to the dialog's callback.
        self->m_callback(state, value, self->m_user);
    }

    // Every call is passed on to the linked engine.
    IConvertEngine& m_engine = LinkedConvertEngine();
    std::string m_path;
    void* m_user = nullptr;
    AVPLAY_ConvertCallBack m_callback = nullptr;
    // Atomic so the test's Cut() reads the flag OnReport sets without a data race.
    std::atomic<bool> m_cut{false};
};

// A recording cut short while it is converted: the dialog names the file as not whole and
// why, with how much it holds, instead of "Finished."; the batch counts its entry failed.
TEST_F(ConvertRoad, ASourceCutWhileConvertingIsNotWhole) {
    m_dialog->hide();
    const convtest::Recording longer = convtest::MakeRecording(30, 5);
    FileGroupRecord group = Channel(m_group, 0);
    group.durationMs = 30000;
    // Writes a fresh copy of the 30-second recording and points the group at it, so each engine
    // cuts a file of its own.
    const auto cutFile = [&](const std::string& name) {
        const std::string path = convtest::WriteRecording(m_dir, name, longer);
        std::strncpy(group.paths[0], path.c_str(), AV_PATH_SIZE - 1);
        return path;
    };

    CuttingEngine byHand(cutFile("hand_083000.avi"));
    // The dialog converts through the given engine rather than the linked one.
    CDlgConvert dialog(nullptr, &byHand);
    dialog.SetFileGroup(group, TerminalInfo{}, convtest::kAspenKey);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.OnCommand(CDlgExportBase::IDC_BTN_START);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.IsConverting(); }, 120000));
    EXPECT_TRUE(byHand.Cut());
    EXPECT_TRUE(dialog.LastRunFailed());
    // What it holds is kept under a name that says it is partial.
    const QString file = Output() + "hand_083000_CH1-partial.avi";
    // One box names the partial file and why it ended, instead of the finished text.
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(CDlgConvert::kTextFilesNotWhole) + "\n" + file +
                                             ": " + Text(CDlgConvert::kTextSourceEnded)}));
    // Under the name: not complete, holding less than the half minute asked.
    const QString note =
        static_cast<QLabel*>(dialog.Control(CDlgExportBase::IDC_STATIC_LAST_NOTE))->text();
    // Only the part of the text before its "%s" is compared, since the rest depends on how much
    // was held.
    QString notComplete = Text(CDlgConvert::kTextIncompleteHolds);
    notComplete.truncate(notComplete.indexOf("%s"));
    EXPECT_TRUE(note.startsWith("(" + notComplete)) << note.toStdString();
    // The file must not report holding the whole 30 seconds.
    EXPECT_FALSE(note.contains("00:00:30 / ")) << note.toStdString();
    EXPECT_TRUE(convtest::DecodesCleanly(file.toStdString(), nullptr));
    dialog.repaint();
    testsupport::SaveTestShot(&dialog, "convert-source-cut");

    m_boxes.clear();
    // The batch gets a fresh uncut copy, since the first one is already cut.
    CuttingEngine inBatch(cutFile("batch_083000.avi"));
    CDlgConvertBatch batch(nullptr, &inBatch);
    batch.SetPluginKey(convtest::kAspenKey);
    batch.AddItem(group, 0, 30);
    batch.OnCommand(CDlgConvertBatch::IDC_BTN_START);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !batch.IsRunning(); }, 120000));
    EXPECT_TRUE(inBatch.Cut());
    EXPECT_EQ(batch.Entry(0).state, CDlgConvertBatch::kFailed);
    // The failed-entries text with its count filled in as 1.
    QString failed = Text(CDlgConvertBatch::kTextFinishedWithFailures);
    failed.replace("%s", "1");
    EXPECT_EQ(m_boxes, (std::vector<QString>{failed}));
}

}  // namespace
