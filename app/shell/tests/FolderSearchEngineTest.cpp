// The folder search through the real engine and plug-ins, on recorder folders mkrec writes in
// every format: days, groups in start order, message order, an opened file that moves the
// calendar to its day and plays at the end, and a folder of text files.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "AVPlay.h"
#include "AppMessageBox.h"
#include "FolderSearch.h"
#include "Language.h"
#include "RunProgram.h"
#include "Setting.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// Stands in for the video view: it keeps the plug-in key, the last play list and every path asked
// to play, so the test can check what the search handed over.
class RecordingVideo : public IVideoView {
public:
    void StopPlay() override {}
    void SetPluginName(const char* k) override { key = k; }
    void SetPlayList(const FileGroupList& l) override { list = l; }
    void PlayFile(const QString& p) override { played.push_back(p); }
    int GetPlayIndex() const override { return -1; }
    std::string key;
    FileGroupList list;
    std::vector<QString> played;
};

// The busy flag that Settle waits on; it turns false when the search hides its note.
class RecordingBusy : public IBusyIndicator {
public:
    void ShowLoading() override { shown = true; }
    void HideLoading() override { shown = false; }
    bool IsShown() const override { return shown; }
    void SetFoundCount(int) override {}
    bool shown = false;
};

// A calendar that moves to the first recorded day, as the real one does.
class FirstDayCalendar : public ICalendarView {
public:
    // Joins derived and reported days and moves to the earliest by year, then month, then day. A
    // reported 10 March and a derived 9 March give 9 March. With no days at all the date stays as
    // it was.
    void SetRecordDays(std::vector<DayRecord>& days, const FileGroupList&,
                       const std::vector<DayRecord>& derived) override {
        std::vector<DayRecord> all = derived;
        all.insert(all.end(), days.begin(), days.end());
        auto first = std::min_element(all.begin(), all.end(), [](const auto& a, const auto& b) {
            return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
        });
        if (first != all.end())
            SetDate(first->year, first->month, first->day);
    }
    void SetDate(int y, int m, int d) override {
        year = y;
        month = m;
        day = d;
    }
    void GetDate(int* y, int* m, int* d) const override {
        *y = year;
        *m = month;
        *d = day;
    }
    int year = 2000, month = 1, day = 1;
};

// Each instance runs against recorder folders of one mkrec format; the plug-in library is set up
// once per suite, not once per test.
class EngineRoad : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite() { AVPLAY_Initialize(); }
    static void TearDownTestSuite() { AVPLAY_UnInitialize(); }

    // XDG_CONFIG_HOME points into a fresh temporary folder before the settings singleton is
    // released, so the new instance loads from it. The box handler records each text and answers
    // OK, so no dialog blocks the run. The search drives the real engine and posts its messages to
    // m_receiver.
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", m_home.file("config").c_str(), 1);
        CSetting::Release();
        CSetting::Instance()->SetExecutablePath(
            QString::fromStdString(testsupport::BinDir() + "korvane"));
        CSetting::Instance()->Load({QStringLiteral("korvane")});
        SetMessageBoxHandler([this](const QString& text, unsigned, QWidget*) {
            m_boxes.push_back(text);
            return static_cast<int>(IDOK);
        });
        m_search = std::make_unique<CFolderSearch>(std::make_shared<CLinkedSearchEngine>(),
                                                   m_receiver.Id());
        SearchViews views;
        views.video = &m_video;
        views.busy = &m_busy;
        views.calendar = &m_calendar;
        m_search->SetViews(views);
    }
    // Undoes SetUp in reverse: the search goes first, then the box handler, then the settings.
    void TearDown() override {
        m_search.reset();
        SetMessageBoxHandler({});
        CSetting::Release();
    }

    // Asks mkrec for two days starting 2026-03-09, with two channels, two recordings and one
    // alarm. The EXPECT shows mkrec's error output on failure, while the return lets the caller
    // stop with ASSERT.
    bool Write(const std::string& format, const std::string& folder) {
        testsupport::ProgramResult run;
        const bool ran = testsupport::RunProgram(
            {testsupport::BinDir() + "mkrec", "--format", format, "--days", "2", "--first-day",
             "2026-03-09", "--channels", "2", "--recordings", "2", "--alarms", "1", "--length", "3",
             "--alarm-length", "2", "--out", folder},
            &run);
        EXPECT_TRUE(ran && run.exitCode == 0) << run.err;
        return ran && run.exitCode == 0;
    }

    // Runs the event loop 10 ms at a time until the search stops and its busy note is hidden,
    // giving up with false after 120 s. The final pass delivers messages posted as the search
    // ended.
    bool Settle() {
        QElapsedTimer timer;
        timer.start();
        while (m_search->IsSearching() || m_busy.shown) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (timer.hasExpired(120000))
                return false;
        }
        QCoreApplication::processEvents();
        return true;
    }

    TempDir m_home;
    TempDir m_dir;
    RecordingVideo m_video;
    RecordingBusy m_busy;
    FirstDayCalendar m_calendar;
    std::vector<QString> m_boxes;
    std::vector<int> m_messages;
    std::unique_ptr<CFolderSearch> m_search;
    // Only the three search messages that carry the current search's id in wParam are recorded, so
    // a stopped search's late messages never reach m_messages. Every message is still handed to
    // the search. The null check covers messages that arrive when no search object exists.
    CMessageReceiver m_receiver{[this](CMessageEvent& m) {
        if (!m_search)
            return;
        const int type = m.Message();
        if (m.WParam() == m_search->CurrentSearchId() &&
            (type == WM_SEARCH_DONE || type == WM_SEARCH_RESULT || type == WM_SEARCH_DAY))
            m_messages.push_back(type);
        m_search->HandleMessage(m);
    }};
};

int64_t Seconds(const FileGroupCopy& g) {
    return SystemTimeToTime64(g.group.start, false);
}

// Three steps on one folder: a full open, a day chosen in the calendar, and a single file opened
// from the other day. Each step waits for the search to settle.
TEST_P(EngineRoad, FullOpenListsTheFirstDayThenOpenedFilePlays) {
    const std::string card = m_dir.file("card");
    ASSERT_TRUE(Write(GetParam(), card));
    m_search->StartSearch(QString::fromStdString(card), true);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(m_boxes.empty());
    // At least three messages must be present before m_messages[0] is read; the exact sequence is
    // checked further down.
    ASSERT_GE(m_messages.size(), 3u);
    EXPECT_EQ(m_messages[0], WM_SEARCH_DONE);
    EXPECT_FALSE(m_video.key.empty());
    // Both days known, from the day search or derived from the groups.
    std::set<int> days;
    for (const DayRecord& d : m_search->DaysD())
        days.insert(d.day);
    for (const DayRecord& d : m_search->DaysE())
        days.insert(d.day);
    // mkrec wrote 9 and 10 March; either list may hold each day, so their union is compared.
    EXPECT_EQ(days, (std::set<int>{9, 10}));
    // The play list holds the first day's groups in start order.
    ASSERT_FALSE(m_video.list.empty());
    // Every group is from the 9th and starts no earlier than the one before it.
    for (size_t i = 0; i < m_video.list.size(); ++i) {
        EXPECT_EQ(m_video.list[i].group.start.wDay, 9);
        if (i > 0) {
            EXPECT_LE(Seconds(m_video.list[i - 1]), Seconds(m_video.list[i]));
        }
    }
    EXPECT_EQ(m_messages, (std::vector<int>{WM_SEARCH_DONE, WM_SEARCH_RESULT, WM_SEARCH_DAY}));
    // The second day chosen in the calendar: its folder is searched as a day open.
    m_messages.clear();
    m_calendar.SetDate(2026, 3, 10);
    CMessageEvent select(WM_CALENDAR_SELECT, 1026, 0);
    m_search->HandleMessage(select);
    ASSERT_TRUE(Settle());
    // A day open posts no done message, only the result and then the day.
    EXPECT_EQ(m_messages, (std::vector<int>{WM_SEARCH_RESULT, WM_SEARCH_DAY}));
    ASSERT_FALSE(m_video.list.empty());
    EXPECT_EQ(m_video.list.front().group.start.wDay, 10);
    // One file of that day opened on its own, with the calendar back on the first day: its
    // folder is searched, the calendar moves to its day and it plays once the thumbnails are
    // done.
    const QString file = QString::fromUtf8(m_video.list.back().group.paths[0]);
    m_calendar.SetDate(2026, 3, 9);
    m_messages.clear();
    m_search->OpenFile(file);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(m_boxes.empty());
    int y = 0, mo = 0, d = 0;
    m_search->GetCurrentDay(&y, &mo, &d);
    EXPECT_EQ(d, 10);
    // The file is played exactly once, by the path it was opened with.
    EXPECT_EQ(m_video.played, std::vector<QString>{file});
    ASSERT_FALSE(m_video.list.empty());
    for (const FileGroupCopy& g : m_video.list)
        EXPECT_EQ(g.group.start.wDay, 10);
}

// A thread whose cancel check says stop finds nothing: each plug-in's folder check and file
// search ask it before the first folder; with the check cleared the same calls find the
// recordings again.
TEST_P(EngineRoad, CancelledThreadFindsNothingAndAsksTheCheck) {
    // The trailing slash matters because the first-day path below is built by appending to this
    // one.
    const std::string card = m_dir.file("card/");
    ASSERT_TRUE(Write(GetParam(), card));
    // Stop counts each time it is asked and always answers stop; asked is atomic so that a call
    // from any thread is counted.
    struct Check {
        std::atomic<int> asked{0};
        static int Stop(void* user) {
            ++static_cast<Check*>(user)->asked;
            return 1;
        }
    } check;
    const auto countGroups = [](FileGroupRecord*, void* user) { ++*static_cast<int*>(user); };
    char key[48] = {};
    TerminalInfo terminal{};
    AVIOName io{};
    // The first check runs without a cancel callback and yields the plug-in key that the searches
    // below need.
    ASSERT_EQ(AVPLAY_CheckFolder(card.c_str(), nullptr, 0, 0, key, &terminal, &io), 0);
    const std::string found = key;

    AVPLAY_SetSearchCancel(&Check::Stop, &check);
    char cancelledKey[48] = {};
    EXPECT_NE(AVPLAY_CheckFolder(card.c_str(), nullptr, 0, 0, cancelledKey, &terminal, &io), 0);
    EXPECT_GT(check.asked.load(), 0);
    int cancelledGroups = 0;
    AVPLAY_SearchFile(card.c_str(), found.c_str(), &cancelledGroups, countGroups);
    // The callback is cleared before the uncancelled searches; otherwise they too would stop at
    // once.
    AVPLAY_SetSearchCancel(nullptr, nullptr);
    EXPECT_EQ(cancelledGroups, 0);

    int groups = 0;
    AVPLAY_SearchFile(card.c_str(), found.c_str(), &groups, countGroups);
    // When the root yields no groups and a first-day folder exists, that folder is searched
    // instead, for layouts whose groups lie only in day folders.
    const std::string firstDay = card + "2026-03-09/";
    if (groups == 0 && QFileInfo::exists(QString::fromStdString(firstDay)))
        AVPLAY_SearchFile(firstDay.c_str(), found.c_str(), &groups, countGroups);
    EXPECT_GT(groups, 0);
}

// The six mkrec formats; each name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(Formats, EngineRoad,
                         ::testing::Values("aspen", "larch_birch", "mp4", "cedar", "larch",
                                           "maple"),
                         [](const auto& info) { return info.param; });

// A plain fixture test on the parameterised fixture: it never calls GetParam, so it runs once. A
// folder of text files gets one box with string 10501 and an empty play list.
TEST_F(EngineRoad, FolderOfTextFilesGives10501) {
    QDir().mkpath(QString::fromStdString(m_dir.file("notes")));
    testsupport::WriteFileText(m_dir.file("notes/readme.txt"), "not a recording\n");
    m_search->StartSearch(QString::fromStdString(m_dir.file("notes")), true);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], CLanguage::Instance()->GetString(10501));
    EXPECT_TRUE(m_video.list.empty());
}

}  // namespace
