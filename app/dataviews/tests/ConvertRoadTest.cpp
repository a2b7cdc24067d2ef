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
#include <QTest>
#include <QTreeWidget>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppMessageBox.h"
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

class ConvertRoad : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(AVPLAY_Initialize(), 0); }
    static void TearDownTestSuite() { AVPLAY_UnInitialize(); }

    void SetUp() override {
        ASSERT_TRUE(convtest::HaveFfmpeg());
        CSetting::Release();
        CSetting* setting = CSetting::Instance();
        setting->SetExecutablePath(QString::fromStdString(testsupport::BinDir() + "korvane"));
        setting->Load({QStringLiteral("korvane")});
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
        SetMessageBoxHandler([this](const QString& text, unsigned, QWidget*) {
            m_boxes.push_back(text);
            return static_cast<int>(IDOK);
        });
        // Three channels of four seconds, each file named after its start time.
        FileGroupRecord& group = m_group;
        for (int i = 0; i < 3; ++i) {
            convtest::Recording rec = convtest::MakeRecording(4, i);
            rec.rec.channel = i;
            m_start = rec.rec.start;
            const std::string path =
                convtest::WriteRecording(m_dir, "ch" + std::to_string(i + 1) + "_083000.avi", rec);
            ASSERT_FALSE(path.empty());
            std::strncpy(group.paths[i], path.c_str(), AV_PATH_SIZE - 1);
            group.channels[i] = i;
        }
        group.count = 3;
        group.start = m_start;
        group.durationMs = 4000;
        m_dialog = std::make_unique<CDlgConvert>();
        m_dialog->SetFileGroup(group, TerminalInfo{}, convtest::kAspenKey);
        m_dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    }
    void TearDown() override {
        m_dialog.reset();
        SetMessageBoxHandler({});
        CSetting::Release();
    }

    QString Output() { return QString::fromStdString(m_home.Data()) + "korvane/Output/"; }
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
    m_dialog->SetTimeSpan(1, 3);
    m_dialog->OnCommand(CDlgExportBase::IDC_BTN_START);
    ASSERT_TRUE(m_dialog->IsConverting());
    m_dialog->repaint();  // the screen shows it running without waiting for the event loop
    testsupport::SaveTestShot(m_dialog.get(), "convert-running");
    ASSERT_TRUE(WaitForFinish());
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11082)}));
    EXPECT_FALSE(m_dialog->LastRunFailed());
    const QStringList files = QDir(Output()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files,
              (QStringList{"ch1_083001_CH1.avi", "ch2_083001_CH2.avi", "ch3_083001_CH3.avi"}));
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
    EXPECT_EQ(m_dialog->List()->topLevelItem(0)->text(1), "176 X 144");
    m_dialog->repaint();
    testsupport::SaveTestShot(m_dialog.get(), "convert-finished");
}

TEST_F(ConvertRoad, AllInOneGivesOneTiledFileWithSound) {
    m_dialog->AllInOneBox()->setChecked(true);
    m_dialog->OnCommand(CDlgExportBase::IDC_BTN_START);
    ASSERT_TRUE(WaitForFinish());
    EXPECT_EQ(m_boxes, (std::vector<QString>{Text(11082)}));
    const QStringList files = QDir(Output()).entryList(QDir::Files);
    ASSERT_EQ(files, QStringList{"ch1_083000.avi"});
    const std::vector<convtest::ProbeValues> streams =
        convtest::ProbeStreams((Output() + files[0]).toStdString());
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].at("codec_name"), "mpeg4");
    EXPECT_GT(std::stoi(streams[0].at("width")), 176);
    EXPECT_EQ(streams[1].at("codec_name"), "pcm_s16le");
    EXPECT_TRUE(convtest::DecodesCleanly((Output() + files[0]).toStdString(), nullptr));
}

// One channel of the recording as a batch entry.
FileGroupRecord Channel(const FileGroupRecord& group, int channel) {
    FileGroupRecord one = group;
    std::memset(one.paths, 0, sizeof one.paths);
    std::memcpy(one.paths[0], group.paths[channel], AV_PATH_SIZE);
    one.channels[0] = group.channels[channel];
    one.count = 1;
    return one;
}

TEST_F(ConvertRoad, ABatchOfThreeGivesThreeFiles) {
    m_dialog->hide();
    CDlgConvertBatch batch;
    batch.SetPluginKey(convtest::kAspenKey);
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
    EXPECT_EQ(files,
              (QStringList{"ch1_083000_CH1.avi", "ch2_083000_CH2.avi", "ch3_083000_CH3.avi"}));
    for (const QString& file : files)
        EXPECT_TRUE(convtest::DecodesCleanly((Output() + file).toStdString(), nullptr));
}

// A disk that fills: the entry that meets it shows failed and what it wrote plays; the next
// entry, small enough, converts. Run in a child whose files may not grow past 64 KiB.
TEST_F(ConvertRoad, AFullDiskFailsOnlyItsEntry) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    convtest::Recording longer = convtest::MakeRecording(12, 7);
    const std::string path = convtest::WriteRecording(m_dir, "long_083000.avi", longer);
    ASSERT_FALSE(path.empty());
    FileGroupRecord group = Channel(m_group, 0);
    std::strncpy(group.paths[0], path.c_str(), AV_PATH_SIZE - 1);
    group.durationMs = 12000;
    // The child that runs this is a fresh run of the test with folders of its own, which
    // its quick exit would leave behind.
    const auto finish = [&](int code) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir.path(), ignored);
        std::filesystem::remove_all(m_home.path(), ignored);
        _exit(code);
    };
    const auto run = [&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 64 * 1024;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            finish(10);
        CDlgConvertBatch batch;
        batch.SetPluginKey(convtest::kAspenKey);
        batch.AddItem(group, 0, 12);
        batch.AddItem(Channel(m_group, 1), 0, 0);
        batch.OnCommand(CDlgConvertBatch::IDC_BTN_START);
        if (!QTest::qWaitFor([&] { return !batch.IsRunning(); }, 120000))
            finish(11);
        if (batch.Entry(0).state != CDlgConvertBatch::kFailed)
            finish(12);
        if (batch.Entry(1).state != CDlgConvertBatch::kConverted)
            finish(13);
        if (m_boxes.size() != 1 || !m_boxes[0].contains("1"))
            finish(14);
        if (!convtest::DecodesCleanly((Output() + "long_083000_CH1-partial.avi").toStdString(),
                                      nullptr))
            finish(15);
        finish(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

// Cut recordings convert what they hold or show as failed; nothing crashes.
TEST_F(ConvertRoad, CutRecordingsConvertWhatTheyHold) {
    QFile whole(QString::fromUtf8(m_group.paths[0]));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    for (const qsizetype size : {qsizetype(100), bytes.size() / 10, bytes.size() / 2}) {
        const std::string cut = m_dir.file("cut" + std::to_string(size) + "_083000.avi");
        QFile out(QString::fromStdString(cut));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(size));
        out.close();
        FileGroupRecord group = Channel(m_group, 0);
        std::strncpy(group.paths[0], cut.c_str(), AV_PATH_SIZE - 1);
        m_boxes.clear();
        m_dialog->SetFileGroup(group, TerminalInfo{}, convtest::kAspenKey);
        m_dialog->OnCommand(CDlgExportBase::IDC_BTN_START);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dialog->IsConverting(); }, 120000));
        ASSERT_FALSE(m_boxes.empty()) << size;
        if (!m_dialog->LastRunFailed() && !m_dialog->LastOutput().isEmpty()) {
            EXPECT_TRUE(convtest::DecodesCleanly(m_dialog->LastOutput().toStdString(), nullptr))
                << size;
        }
    }
}

}  // namespace
