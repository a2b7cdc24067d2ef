// The preview pages on the real engine: a recorder folder of 17 recordings written by mkrec,
// searched as the program does, its first pictures made by the thumbnail worker.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DlgPreview.h"
#include "Event.h"
#include "Language.h"
#include "PathManager.h"
#include "QtTestSupport.h"
#include "RunProgram.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "SyntheticPicture.h"
#include "TestSupport.h"
#include "ThumbnailCache.h"
#include "WndImg.h"
#include "WndPreview.h"

namespace {

using testsupport::TempDir;

// dir owns the written recordings, key is filled by AVPLAY_CheckFolder, and groups holds what the
// search returned. A non-empty error means the folder cannot be used.
struct RecorderFolder {
    std::unique_ptr<TempDir> dir;
    std::string error;
    char key[AVPLAY_KEY_SIZE] = {};
    std::vector<FileGroupRecord> groups;
};

// 15 normal and 2 alarm recordings of one channel on one day, in the .grec format.
RecorderFolder* Folder() {
    // Built once for all tests. Each step that fails stores its reason and stops, and every test's
    // SetUp then fails on that reason.
    static RecorderFolder* folder = [] {
        auto* f = new RecorderFolder;
        f->dir = std::make_unique<TempDir>();
        f->dir->RemoveAtExit();  // the folder object is never destroyed
        testsupport::ProgramResult run;
        if (!testsupport::RunProgram(
                {testsupport::BinDir() + "mkrec", "--format", "cedar", "--out", f->dir->path(),
                 "--days", "1", "--channels", "1", "--recordings", "15", "--alarms", "2",
                 "--length", "2", "--size", "176x144"},
                &run) ||
            run.exitCode != 0) {
            f->error = "mkrec failed: " + run.err;
            return f;
        }
        TerminalInfo terminal{};
        AVIOName ioName{};
        if (AVPLAY_CheckFolder(f->dir->path().c_str(), nullptr, 0, 1, f->key, &terminal, &ioName) !=
            AVPLAY_OK) {
            f->error = "no plug-in takes the folder";
            return f;
        }
        std::vector<DayRecord> days;
        // Each callback copies one record into the vector passed as user data.
        AVPLAY_SearchDay(f->dir->path().c_str(), f->key, &days, [](DayRecord* d, void* user) {
            static_cast<std::vector<DayRecord>*>(user)->push_back(*d);
        });
        if (days.empty()) {
            f->error = "no day found";
            return f;
        }
        AVPLAY_SearchFile(days[0].path, f->key, &f->groups, [](FileGroupRecord* g, void* user) {
            static_cast<std::vector<FileGroupRecord>*>(user)->push_back(*g);
        });
        // 15 normal plus 2 alarm recordings give 17 groups.
        if (f->groups.size() != 17)
            f->error = "expected 17 recordings, found " + std::to_string(f->groups.size());
        return f;
    }();
    return folder;
}

// Fresh copies, so a test may change or delete what its list points at without touching the shared
// records.
std::vector<FileGroupCopy> Copies() {
    std::vector<FileGroupCopy> copies(Folder()->groups.size());
    for (size_t i = 0; i < copies.size(); ++i)
        CopyFileGroupRecord(&copies[i], Folder()->groups[i]);
    return copies;
}

void ProcessPosted() {
    // A message handled may post the next: three rounds reach every one of these tests.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
}

QStringList ThumbnailFiles() {
    return QDir(CThumbnailCache::Folder()).entryList(QDir::Files);
}

// The frame number and tag the synthetic picture carries in a captured BMP.
int FrameNumberOf(const QString& path, int* tag) {
    const QImage picture = QImage(path).convertToFormat(QImage::Format_Grayscale8);
    if (picture.isNull())
        return -1;
    return SyntheticPicture::ReadFrameNumber(picture.constBits(), int(picture.bytesPerLine()),
                                             picture.width(), picture.height(), tag);
}

class Preview : public testing::Test {
protected:
    static void SetUpTestSuite() { AVPLAY_Initialize(); }
    static void TearDownTestSuite() { AVPLAY_UnInitialize(); }

    // Settings are released and loaded again, so each test starts from the same state. The folder
    // check comes before Copies, which needs its groups.
    void SetUp() override {
        CSetting::Release();
        CSetting* setting = CSetting::Instance();
        setting->SetExecutablePath(QString::fromStdString(testsupport::BinDir() + "korvane"));
        setting->Load({QStringLiteral("korvane")});
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
        CLanguage::Instance()->SetFile(
            QString::fromStdString(testsupport::BinDir() + "language/english"));
        ASSERT_TRUE(Folder()->error.empty()) << Folder()->error;
        m_groups = Copies();
        m_page = std::make_unique<CDlgPreview>();
        // The key that AVPLAY_CheckFolder filled in is what the page is given as its plug-in name.
        m_page->SetPluginName(Folder()->key);
        m_page->resize(960, 540);
    }
    void TearDown() override {
        m_page.reset();
        CSetting::Release();
    }
    bool WaitIdle() {
        return QTest::qWaitFor([&] { return !m_page->IsBusy() && m_page->WorkersRunning() == 0; },
                               120'000);
    }
    void ShowFirstPage() {
        m_page->SetFileGroups(m_groups);
        m_page->MakeThumbnails();
        ASSERT_TRUE(WaitIdle());
    }
    QString Path(int index) const { return m_page->GetPreviewPath(index); }

    testsupport::ScopedXdgHome m_home;
    FileGroupList m_groups;
    std::unique_ptr<CDlgPreview> m_page;
};

TEST_F(Preview, FirstPageHoldsChannelZerosFirstFrame) {
    ShowFirstPage();
    // 17 groups at eight per page give pages of 8, 8 and 1.
    EXPECT_EQ(m_page->GetPageCount(), 3);
    EXPECT_EQ(m_page->PicturesMade(), 8);
    EXPECT_EQ(m_page->ProgressText(), QStringLiteral("8 / 8"));
    const QString thumbs = CThumbnailCache::Folder();
    // 0x0077 holds Qt's group and other permission bits, and none may be set.
    EXPECT_EQ(QFileInfo(thumbs).permissions() & 0x0077, 0) << "owner-only folder";
    for (int i = 0; i < 8; ++i) {
        const QString path = Path(i);
        ASSERT_FALSE(path.isEmpty()) << "group " << i;
        EXPECT_TRUE(path.startsWith(thumbs)) << path.toStdString();
        testsupport::ProgramResult identify;
        ASSERT_TRUE(testsupport::RunProgram({"identify", "-format", "%m %w %h", path.toStdString()},
                                            &identify));
        // identify reports the image format, width and height, which must match mkrec's 176x144
        // frames.
        EXPECT_EQ(identify.out, "BMP3 176 144") << "group " << i;
        int tag = -1;
        // Frame 0 with tag 0 means the picture is the recording's first frame.
        EXPECT_EQ(FrameNumberOf(path, &tag), 0) << "group " << i;
        EXPECT_EQ(tag, 0);
        EXPECT_EQ(m_page->Cell(i)->GetIndex(), i);
        EXPECT_EQ(m_page->Cell(i)->GetImageFile(), path);
        EXPECT_FALSE(m_page->Cell(i)->StartText().isEmpty());
    }
    EXPECT_TRUE(Path(8).isEmpty()) << "page 2 is not made yet";
    EXPECT_TRUE(m_groups[0].previewPath[0] == '\0') << "the caller's list is not written";
    m_page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    EXPECT_FALSE(testsupport::SaveTestShot(m_page.get(), QStringLiteral("preview-page")).isEmpty());
}

TEST_F(Preview, MainDialogsWorkerMakesTheFirstPageAndStopsWhenAsked) {
    // Stopped before it began: no picture, and the page is not left waiting.
    m_page->SetFileGroups(m_groups);
    CEvent stop;
    stop.Set();
    // The stop event is set before the worker begins, so it must return without capturing
    // anything.
    std::thread stopped([&] { m_page->ThumbnailWorker(&stop); });
    stopped.join();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_page->PicturesMade(), 0);
    EXPECT_TRUE(ThumbnailFiles().isEmpty());

    m_page->SetFileGroups(m_groups);
    stop.Reset();
    std::thread worker([&] { m_page->ThumbnailWorker(&stop); });
    // The idle result is stored before the join, so a failed wait still joins the thread before
    // the ASSERT returns. A joinable std::thread that is destroyed ends the program.
    const bool idle = WaitIdle();
    worker.join();
    ASSERT_TRUE(idle);
    EXPECT_EQ(m_page->PicturesMade(), 8);
    // The pictures come from this thread's call to ThumbnailWorker, not from a worker the page
    // started itself.
    EXPECT_EQ(m_page->WorkersStarted(), 0) << "made on the caller's thread";
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m_page->Cell(i)->GetImageFile(), Path(i)) << "cell " << i;
}

TEST_F(Preview, LastPageShowsOneCellAndAFirstPageAgainOpensNothing) {
    ShowFirstPage();
    const int started = m_page->WorkersStarted();
    m_page->Command(CDlgPreview::kLast);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_page->GetCurrentPage(), 3);
    // The third page holds only group 16, and its other seven cells are cleared.
    EXPECT_EQ(m_page->Cell(0)->GetIndex(), 16);
    EXPECT_FALSE(m_page->Cell(0)->KindText().isEmpty());
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(m_page->Cell(i)->GetIndex(), -1) << "cell " << i;
        EXPECT_TRUE(m_page->Cell(i)->StartText().isEmpty()) << "cell " << i;
    }
    const int afterLast = m_page->WorkersStarted();
    EXPECT_EQ(afterLast, started + 1);
    m_page->Command(CDlgPreview::kFirst);
    ASSERT_TRUE(WaitIdle());
    // Returning to page 1 reuses its pictures and starts no new worker.
    EXPECT_EQ(m_page->WorkersStarted(), afterLast) << "page 1 has its pictures";
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m_page->Cell(i)->GetIndex(), i);
}

TEST_F(Preview, NoLateResultLandsAfterNewGroups) {
    m_page->SetFileGroups(m_groups);
    // Replacing the groups at once cancels the worker, whose results must then be discarded.
    m_page->MakeThumbnails();  // no event is handled before the groups change
    m_page->SetFileGroups(Copies());
    // The cancelled worker's last message has been handled once it is reaped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_page->WorkersRunning() == 0; }, 120'000));
    // A cancelled run must leave nothing behind: no cache entry, no file and no path.
    EXPECT_EQ(m_page->Cache().Count(), 0u);
    EXPECT_TRUE(ThumbnailFiles().isEmpty()) << ThumbnailFiles().join(' ').toStdString();
    for (int i = 0; i < int(m_groups.size()); ++i)
        EXPECT_TRUE(Path(i).isEmpty()) << "group " << i;
    EXPECT_EQ(m_page->Cell(0)->GetIndex(), -1);
}

TEST_F(Preview, PageChangeMidRunKeepsOnlyTheNewPagesPictures) {
    m_page->SetFileGroups(m_groups);
    m_page->MakeThumbnails();
    // Moving on while page 1 is still being made is expected to leave only page 2's groups 8 to 15
    // with pictures.
    m_page->Command(CDlgPreview::kNext);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_page->GetCurrentPage(), 2);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(Path(i).isEmpty()) << "group " << i;
        EXPECT_FALSE(Path(8 + i).isEmpty()) << "group " << 8 + i;
    }
    EXPECT_EQ(m_page->Cache().Count(), 8u);
    EXPECT_EQ(ThumbnailFiles().size(), 8);
}

// Damaged or missing recordings keep their texts and say over their picture that they gave
// none; a whole one tells the length the engine plays, not the one its list entry carried.
TEST_F(Preview, RefusedOrVanishedRecordingsKeepTheirTextsAndSayTheyHaveNoPicture) {
    const auto path = [&](int i) { return QString::fromUtf8(m_groups[i].group.paths[0]); };
    // Group 1's file is gone, group 2's is not a recording the engine takes, group 3's is cut
    // inside its header and group 4's is empty.
    ASSERT_TRUE(QFile::remove(path(1)));
    {
        QFile damaged(path(2));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 4096 bytes of filler, which no plug-in accepts as a recording.
        damaged.write(QByteArray(4096, '\x5a'));
    }
    ASSERT_TRUE(QFile(path(3)).resize(16));
    ASSERT_TRUE(QFile(path(4)).resize(0));
    // mkrec wrote two-second recordings, so the cell must show 2s rather than this 99 s.
    m_groups[0].group.durationMs = 99'000;
    ShowFirstPage();
    // The string the page writes over a cell that got no picture, looked up the same way so the
    // check follows the language file.
    const QString noPicture = CLanguage::Instance()->GetString(93401);
    ASSERT_FALSE(noPicture.isEmpty());
    for (int i : {1, 2, 3, 4}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Path(i).isEmpty());
        EXPECT_EQ(m_page->Cell(i)->GetIndex(), -1);
        EXPECT_FALSE(m_page->Cell(i)->StartText().isEmpty());
        EXPECT_EQ(m_page->Cell(i)->PictureNote(), noPicture);
    }
    for (int i : {0, 5, 6, 7}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Path(i).isEmpty());
        EXPECT_TRUE(m_page->Cell(i)->PictureNote().isEmpty());
    }
    // The recording's own two seconds, not the 99 its list entry said.
    EXPECT_EQ(m_page->Cell(0)->DurationText(), QStringLiteral("2s"));
    EXPECT_EQ(m_page->PicturesMade(), 4);
    // Only groups 0, 5, 6 and 7 yield pictures, four of the page's eight.
    EXPECT_EQ(m_page->ProgressText(), QStringLiteral("4 / 8"));
    EXPECT_EQ(ThumbnailFiles().size(), 4) << "no file is left of a failed capture";
    m_page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    EXPECT_FALSE(testsupport::SaveTestShot(m_page.get(), QStringLiteral("preview-page-no-picture"))
                     .isEmpty());

    // A new page starts without the notes.
    m_page->Command(CDlgPreview::kNext);
    ASSERT_TRUE(WaitIdle());
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(m_page->Cell(i)->PictureNote().isEmpty()) << "cell " << i;
}

// typed is the page-field text, page the page expected after kGo, and field the text the field
// should then show.
struct GoCase {
    const char* name;
    const char* typed;
    int page;
    const char* field;
};

void PrintTo(const GoCase& c, std::ostream* out) {
    *out << c.name;
}

class PreviewGo : public Preview, public testing::WithParamInterface<GoCase> {};

TEST_P(PreviewGo, PageFieldIsClampedOrKept) {
    const GoCase& c = GetParam();
    // Each case starts from page 2, so a kept page can be told apart from the first page.
    ShowFirstPage();
    m_page->Command(CDlgPreview::kNext);
    ASSERT_TRUE(WaitIdle());
    m_page->SetPageFieldText(QString::fromLatin1(c.typed));
    m_page->Command(CDlgPreview::kGo);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_page->GetCurrentPage(), c.page);
    EXPECT_EQ(m_page->GetPageFieldText(), QString::fromLatin1(c.field));
}

INSTANTIATE_TEST_SUITE_P(Typed, PreviewGo,
                         testing::Values(GoCase{"zero gives the first", "0", 1, "1"},
                                         GoCase{"99 gives the last", "99", 3, "3"},
                                         GoCase{"abc keeps the page", "abc", 2, "2"}),
                         [](const auto& info) { return testsupport::CaseName(info.param.name); });

TEST_F(Preview, CacheIsEmptiedByNewGroupsAndAtExit) {
    ShowFirstPage();
    std::vector<QString> made;
    for (int i = 0; i < 8; ++i)
        made.push_back(Path(i));
    // New groups delete the files of the old ones at once.
    m_page->SetFileGroups(Copies());
    for (const QString& path : made)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();

    m_page->MakeThumbnails();
    ASSERT_TRUE(WaitIdle());
    const QString kept = Path(0);
    ASSERT_TRUE(QFileInfo::exists(kept));
    // Destroying the page deletes the pictures it still holds.
    m_page.reset();
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_TRUE(ThumbnailFiles().isEmpty());
}

TEST_F(Preview, CellsChangeOnlyOnTheUiThread) {
    CWndPreview* cell = m_page->Cell(0);
    cell->SetIndex(3);
    // Both calls come from a thread other than the UI thread and must leave the cell's index at 3.
    std::thread other([cell] {
        cell->SetIndex(5);
        cell->SetRecord(nullptr);
    });
    other.join();
    EXPECT_EQ(cell->GetIndex(), 3);
}

TEST_F(Preview, DoubleClickOpensOnlyACellWithAPicture) {
    std::vector<std::pair<int, intptr_t>> got;
    CMessageReceiver main([&](CMessageEvent& m) { got.emplace_back(m.Message(), m.LParam()); },
                          kReceiverMainDialog);
    // Group 1's file is removed, so its cell gets no picture.
    ASSERT_TRUE(QFile::remove(QString::fromUtf8(m_groups[1].group.paths[0])));
    ShowFirstPage();
    ProcessPosted();
    // Drops whatever messages making the first page sent, so only the double clicks are counted.
    got.clear();
    PostMessageTo(m_page->ReceiverId(), WM_PREVIEW_SELECT, CWndPreview::kDoubleClick, 1);
    ProcessPosted();
    // A double click on a cell without a picture only selects it and tells the main dialog
    // nothing.
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(m_page->GetSelected(), 1);
    PostMessageTo(m_page->ReceiverId(), WM_PREVIEW_SELECT, CWndPreview::kDoubleClick, 3);
    ProcessPosted();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, int(WM_SWITCH_PANEL));
    // A cell with a picture first switches the main dialog's panel, then reports the cell's index
    // in lParam.
    EXPECT_EQ(got[1], std::make_pair(int(WM_PREVIEW_NOTIFY), intptr_t(3)));
}

}  // namespace
