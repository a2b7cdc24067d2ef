// The folder search with a scripted engine and fake panels: message order, lists, the
// second pass, filters, day folders, event labels, the hand-over depth rule, stops that do
// not wait for a blocked engine, and what a failed check shows.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AppMessageBox.h"
#include "Event.h"
#include "FolderSearch.h"
#include "Language.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "ShellFunctions.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// Fills a SYSTEMTIME in its field order: year, month, day of week, day, hour, minute, second,
// milliseconds. The day of week stays 0 and the time defaults to 08:00:00.
SYSTEMTIME Time(int y, int mo, int d, int h = 8, int mi = 0, int s = 0) {
    auto u = [](int v) { return static_cast<uint16_t>(v); };
    return SYSTEMTIME{u(y), u(mo), 0, u(d), u(h), u(mi), u(s), 0};
}

// A one-file group lasting 60 s. eventFlag carries the alarm bits the filters compare, and 0 means
// a plain recording. snprintf cuts a path too long for the buffer and always ends it with a zero.
FileGroupRecord Group(const std::string& path, SYSTEMTIME start, int eventFlag = 0) {
    FileGroupRecord g{};
    std::snprintf(g.paths[0], sizeof g.paths[0], "%s", path.c_str());
    g.count = 1;
    g.start = start;
    g.durationMs = 60000;
    g.eventFlag = eventFlag;
    return g;
}

// Returns the group in the list form that the views and FilterGroups take.
FileGroupCopy Copy(const FileGroupRecord& g) {
    FileGroupCopy c{};
    CopyFileGroupRecord(&c, g);
    return c;
}

// An empty path gives a reported day without a folder, which the day-folder test uses.
DayRecord Day(int y, int m, int d, const std::string& path) {
    DayRecord r{};
    r.year = y;
    r.month = m;
    r.day = d;
    std::snprintf(r.path, sizeof r.path, "%s", path.c_str());
    return r;
}

std::string FirstPath(const FileGroupCopy& g) {
    return g.group.paths[0];
}

// A scripted engine: per folder what the check gives and what the searches report.
class ScriptedEngine : public ISearchEngine {
public:
    struct Folder {
        // What CheckFolder returns for this folder: 0 accepts it, and 3 is the value the
        // older-player tests use.
        int check = 0;
        std::string key = "libsorvat_test.so";
        std::vector<DayRecord> days;
        std::vector<FileGroupRecord> groups;
        std::vector<std::vector<char>> events;
    };
    // operator[] in a test adds a default Folder, which accepts the check and reports empty lists.
    std::map<std::string, Folder> folders;
    int checkFileResult = 0;
    CEvent* gate = nullptr;  // SearchFile waits for it when set
    // SearchFile runs until the worker's cancel check says stop (30 s at most).
    bool untilCancelled = false;
    // Written on the worker thread and read on the test thread, hence atomic.
    std::atomic<bool> sawCancel{false};
    AVFILE_SearchCancelCallBack cancel = nullptr;
    void* cancelUser = nullptr;
    void SetCancel(AVFILE_SearchCancelCallBack check, void* user) override {
        cancel = check;
        cancelUser = user;
    }
    // Set whenever SearchFile is entered, before the gate is waited on, so a test knows the worker
    // is inside the engine. Tests Reset it before starting the next search they wait for.
    CEvent entered{true, false};
    std::mutex lock;
    std::vector<std::string> calls;

    void Log(const std::string& call) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(call);
    }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
    const Folder* Find(const char* folder) {
        auto it = folders.find(folder);
        return it == folders.end() ? nullptr : &it->second;
    }

    int32_t CheckFileName(const char* path, char*) override {
        Log(std::string("checkfile ") + path);
        return checkFileResult;
    }
    // Fills the 48-byte key and names the first input "Door", which the event label for 1001 then
    // shows.
    int32_t CheckFolder(const char* folder, char* key, TerminalInfo*, AVIOName* io) override {
        Log(std::string("check ") + folder);
        const Folder* f = Find(folder);
        if (!f)
            return 1;
        std::snprintf(key, 48, "%s", f->key.c_str());
        std::snprintf(io->names, 20, "Door");
        return f->check;
    }
    // Each day is copied, so the callback receives a pointer to a mutable record.
    int32_t SearchDay(const char* folder, const char*, void* user,
                      AVFILE_SearchDayCallBack callback) override {
        Log(std::string("day ") + folder);
        if (const Folder* f = Find(folder))
            for (DayRecord d : f->days)
                callback(&d, user);
        return 0;
    }
    int32_t SearchFile(const char* folder, const char*, void* user,
                       AVFILE_SearchFileCallBack callback) override {
        Log(std::string("file ") + folder);
        entered.Set();
        if (gate)
            gate->Wait(kInfinite);
        // Polls the cancel check every 10 ms, 3000 times at most, so the walk ends within about 30
        // s. sawCancel records whether the check said stop when the walk ended.
        if (untilCancelled) {
            // A long walk that asks the worker's cancel check between its folders.
            for (int i = 0; i < 3000 && !(cancel && cancel(cancelUser)); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sawCancel = cancel && cancel(cancelUser);
            return 0;
        }
        if (const Folder* f = Find(folder))
            for (FileGroupRecord g : f->groups)
                callback(&g, user);
        return 0;
    }
    // Logs the alarm type the search asked for, then behaves exactly like SearchFile.
    int32_t SearchAlarmFile(int32_t type, const char* folder, const char* key, void* user,
                            AVFILE_SearchFileCallBack callback) override {
        Log("alarm " + std::to_string(type));
        return SearchFile(folder, key, user, callback);
    }
    int32_t SearchEvent(const char* folder, const char*, void* user,
                        AVFILE_SearchEventCallBack callback) override {
        Log(std::string("event ") + folder);
        if (const Folder* f = Find(folder))
            for (std::vector<char> e : f->events)
                callback(e.data(), user);
        return 0;
    }
};

// A 32-byte event with the time at offset 0 and the 32-bit type at offset 20, the offset the
// events test reads back.
std::vector<char> EventRecord(SYSTEMTIME t, int32_t type) {
    std::vector<char> e(32, 0);
    std::memcpy(e.data(), &t, sizeof t);
    std::memcpy(e.data() + 20, &type, 4);
    return e;
}

// Stands in for the file-type panel: its fields are what the search reads as filters, and enabled
// shows whether the search turned the controls off.
class FakeFileType : public IFileTypePanel {
public:
    void EnableControls(bool enable) override { enabled = enable; }
    bool IsAlarmFilter() const override { return alarmFilter; }
    int GetAlarmType() const override { return alarmType; }
    int GetHourMask() const override { return hourMask; }
    void RefreshLayout(const std::map<int, QString>& l) override { labels = l; }
    bool enabled = true;
    // The file-type panel reports the alarm kind alone with every alarm type chosen as the
    // alarm filter on and the type -1.
    bool alarmFilter = false;
    int alarmType = -1;
    // -1 sets no hour filter; the FilterCase rows show -1 keeping every hour.
    int hourMask = -1;
    std::map<int, QString> labels;
};

// Counts StopPlay calls and keeps what the search handed to the player.
class FakeVideo : public IVideoView {
public:
    void StopPlay() override { ++stops; }
    void SetPluginName(const char* k) override { key = k; }
    void SetPlayList(const FileGroupList& l) override { list = l; }
    void PlayFile(const QString& p) override { played.push_back(p); }
    int GetPlayIndex() const override { return -1; }
    int stops = 0;
    std::string key;
    FileGroupList list;
    std::vector<QString> played;
};

class FakeBusy : public IBusyIndicator {
public:
    void ShowLoading() override { shown = true; }
    void HideLoading() override { shown = false; }
    bool IsShown() const override { return shown; }
    void SetFoundCount(int c) override { count = c; }
    bool shown = false;
    // Stays -1 until the search reports a count.
    int count = -1;
};

class FakeCalendar : public ICalendarView {
public:
    // Counts its calls and moves to the first derived day only, unlike FirstDayCalendar, which
    // picks the earliest of all days.
    void SetRecordDays(std::vector<DayRecord>&, const FileGroupList&,
                       const std::vector<DayRecord>& derived) override {
        ++marks;
        if (!derived.empty())
            SetDate(derived.front().year, derived.front().month, derived.front().day);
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
    int marks = 0;
    int year = 2000, month = 1, day = 1;
};

class FolderSearchTest : public ::testing::Test {
protected:
    // Same setup as the engine test, but with a scripted engine shared with the test, so each test
    // fills m_engine->folders before starting a search.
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
        m_engine = std::make_shared<ScriptedEngine>();
        m_search = std::make_unique<CFolderSearch>(m_engine, m_receiver.Id());
        SearchViews views;
        views.fileType = &m_fileType;
        views.video = &m_video;
        views.busy = &m_busy;
        views.calendar = &m_calendar;
        m_search->SetViews(views);
    }
    void TearDown() override {
        m_search.reset();
        SetMessageBoxHandler({});
        CSetting::Release();
    }

    // Runs the event loop until `done` or 30 s.
    bool WaitUntil(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (timer.hasExpired(30000))
                return false;
        }
        return true;
    }
    // The comma expression runs one more event pass only after the wait has succeeded, delivering
    // messages posted as the search ended, and then yields true.
    bool SearchSettled() {
        return WaitUntil([this] { return !m_search->IsSearching() && !m_busy.shown; }) &&
               (QCoreApplication::processEvents(), true);
    }
    // Names the four search messages and skips all others, which keeps the expected sequences
    // short.
    std::vector<std::string> MessageNames() const {
        std::vector<std::string> names;
        for (int m : m_messages) {
            switch (m) {
                case WM_SEARCH_DONE:
                    names.push_back("done");
                    break;
                case WM_SEARCH_RESULT:
                    names.push_back("result");
                    break;
                case WM_SEARCH_DAY:
                    names.push_back("day");
                    break;
                case WM_SEARCH_FAILED:
                    names.push_back("failed");
                    break;
                default:
                    break;
            }
        }
        return names;
    }

    TempDir m_home;
    std::shared_ptr<ScriptedEngine> m_engine;
    std::unique_ptr<CFolderSearch> m_search;
    FakeFileType m_fileType;
    FakeVideo m_video;
    FakeBusy m_busy;
    FakeCalendar m_calendar;
    std::vector<QString> m_boxes;
    std::vector<int> m_messages;
    // Records messages of the current search, and messages with wParam 0 that belong to no search.
    // Every message is handed on to the search while it exists.
    CMessageReceiver m_receiver{[this](CMessageEvent& m) {
        if (m_search && (m.WParam() == m_search->CurrentSearchId() || m.WParam() == 0))
            m_messages.push_back(m.Message());
        if (m_search)
            m_search->HandleMessage(m);
    }};
};

// The engine reports the groups as 10:00, 08:00, 09:00 and 09:00. The list must read a.264,
// b1.264, b2.264, c.264, so the two 9:00 groups keep their arrival order. Starting shows the busy
// note and disables the panel at once, and "/card" without a slash finds the folder scripted as
// "/card/".
TEST_F(FolderSearchTest, FullOpenListsGroupsInStartOrderTiesInArrivalOrder) {
    auto& card = m_engine->folders["/card/"];
    card.days = {Day(2026, 12, 1, "/card/2026-12-01/")};
    card.groups = {Group("/card/2026-12-01/c.264", Time(2026, 12, 1, 10)),
                   Group("/card/2026-12-01/a.264", Time(2026, 12, 1, 8)),
                   Group("/card/2026-12-01/b1.264", Time(2026, 12, 1, 9)),
                   Group("/card/2026-12-01/b2.264", Time(2026, 12, 1, 9))};
    ASSERT_EQ(m_search->StartSearch(QStringLiteral("/card"), true), 1);
    EXPECT_TRUE(m_busy.shown);
    EXPECT_FALSE(m_fileType.enabled);
    ASSERT_TRUE(SearchSettled());
    EXPECT_EQ(MessageNames(), (std::vector<std::string>{"done", "result", "day"}));
    ASSERT_EQ(m_video.list.size(), 4u);
    std::vector<std::string> order;
    for (const auto& g : m_video.list)
        order.push_back(FirstPath(g));
    EXPECT_EQ(order,
              (std::vector<std::string>{"/card/2026-12-01/a.264", "/card/2026-12-01/b1.264",
                                        "/card/2026-12-01/b2.264", "/card/2026-12-01/c.264"}));
    EXPECT_EQ(m_video.key, "libsorvat_test.so");
    EXPECT_TRUE(m_fileType.enabled);
    // One calendar update for the whole full open, and the day derived from the groups keeps their
    // folder.
    EXPECT_EQ(m_calendar.marks, 1);
    ASSERT_EQ(m_search->DaysE().size(), 1u);
    EXPECT_STREQ(m_search->DaysE()[0].path, "/card/2026-12-01/");
    EXPECT_TRUE(m_boxes.empty());
}

// The root reports two day folders but no groups, so a second pass searches the first day's folder
// and never the second's. The call list pins the order of every engine call.
TEST_F(FolderSearchTest, RootWithOnlyDayFoldersIsSearchedAgainInTheFirstDay) {
    auto& card = m_engine->folders["/card/"];
    card.days = {Day(2026, 12, 1, "/card/d1/"), Day(2026, 12, 2, "/card/d2/")};
    m_engine->folders["/card/d1/"].groups = {Group("/card/d1/x.264", Time(2026, 12, 1))};
    m_search->StartSearch(QStringLiteral("/card/"), true);
    ASSERT_TRUE(SearchSettled());
    EXPECT_EQ(m_engine->Calls(),
              (std::vector<std::string>{"check /card/", "day /card/", "file /card/", "event /card/",
                                        "file /card/d1/", "event /card/d1/"}));
    EXPECT_EQ(m_video.list.size(), 1u);
}

// With this plug-in key the same layout gets no second pass: no call mentions the day folder.
TEST_F(FolderSearchTest, RowanPluginHasNoSecondPass) {
    auto& card = m_engine->folders["/card/"];
    card.key = CFolderSearch::kRowanPlugin;
    card.days = {Day(2026, 12, 1, "/card/d1/")};
    m_engine->folders["/card/d1/"].groups = {Group("/card/d1/x.264", Time(2026, 12, 1))};
    m_search->StartSearch(QStringLiteral("/card/"), true);
    ASSERT_TRUE(SearchSettled());
    for (const std::string& call : m_engine->Calls())
        EXPECT_EQ(call.find("/card/d1/"), std::string::npos) << call;
}

// After a full open, choosing the 2nd switches the search path to the folder reported for that
// day. The day open posts result and day only, keeps both reported days, and lists only that
// folder's group.
TEST_F(FolderSearchTest, DayOpenPostsNoDoneAndKeepsTheDays) {
    auto& card = m_engine->folders["/card/"];
    card.days = {Day(2026, 12, 1, "/card/d1/"), Day(2026, 12, 2, "/card/d2/")};
    card.groups = {Group("/card/d1/x.264", Time(2026, 12, 1)),
                   Group("/card/d2/y.264", Time(2026, 12, 2))};
    m_engine->folders["/card/d2/"].groups = {Group("/card/d2/y.264", Time(2026, 12, 2))};
    m_search->StartSearch(QStringLiteral("/card/"), true);
    ASSERT_TRUE(SearchSettled());
    m_messages.clear();
    m_calendar.SetDate(2026, 12, 2);
    CMessageEvent select(WM_CALENDAR_SELECT, 1026, 0);
    m_search->HandleMessage(select);
    EXPECT_EQ(m_search->GetSearchPath(), QStringLiteral("/card/d2/"));
    ASSERT_TRUE(SearchSettled());
    EXPECT_EQ(MessageNames(), (std::vector<std::string>{"result", "day"}));
    EXPECT_EQ(m_search->DaysD().size(), 2u);
    ASSERT_EQ(m_video.list.size(), 1u);
    EXPECT_EQ(FirstPath(m_video.list[0]), "/card/d2/y.264");
}

// "/notes/" is not scripted, so the check fails: one box with string 10501, the busy note gone and
// the panel usable again.
TEST_F(FolderSearchTest, FolderNoPluginAcceptsShowsTextAndEnablesThePanel) {
    m_search->StartSearch(QStringLiteral("/notes/"), true);
    ASSERT_TRUE(SearchSettled());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], CLanguage::Instance()->GetString(10501));
    EXPECT_TRUE(m_fileType.enabled);
    EXPECT_FALSE(m_busy.shown);
    EXPECT_TRUE(m_video.list.empty());
}

// A 302-character path is refused before any engine check is logged; rfind with position 0 tests
// whether a call starts with "check".
TEST_F(FolderSearchTest, PathLongerThanTheEnginesFieldsIsRefused) {
    const QString path = QStringLiteral("/") + QString(300, QLatin1Char('p')) + QStringLiteral("/");
    m_search->StartSearch(path, true);
    ASSERT_TRUE(SearchSettled());
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_fileType.enabled);
    for (const std::string& call : m_engine->Calls())
        EXPECT_EQ(call.rfind("check", 0), std::string::npos);
}

// The check names the older player's plug-in with result 3, but the fixture's installation has no
// older player. The result is one box, no close request, and the closing flag stays off.
TEST_F(FolderSearchTest, OlderPlayerFolderWithoutTheOlderPlayerSaysSoAndStays) {
    auto& card = m_engine->folders["/old/"];
    card.check = 3;
    card.key = CFolderSearch::kOldPlayerPlugin;
    bool closed = false;
    QObject::connect(m_search.get(), &CFolderSearch::CloseRequested, [&] { closed = true; });
    m_search->StartSearch(QStringLiteral("/old/"), true);
    ASSERT_TRUE(SearchSettled());
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_FALSE(closed);
    EXPECT_FALSE(CSetting::Instance()->IsClosingForOldPlayer());
}

// The installation folder now holds oldplay/quillborn, a shell script that writes its working
// folder to started.txt, and the settings are loaded again from that installation. The search must
// close the program, write DIR=/old/ into TEMP_DIR.INI under the state home, and start the script
// in that folder, which the wait for started.txt confirms.
TEST_F(FolderSearchTest, OlderPlayerFolderGoesToTheOlderPlayerAndTheProgramCloses) {
    // An installation whose older player is a script that notes where it runs.
    TempDir install;
    testsupport::ScopedXdgHome home;
    QDir().mkpath(QString::fromStdString(install.file("oldplay")));
    const std::string program = install.file("oldplay/quillborn");
    testsupport::WriteFileText(program, "#!/bin/sh\npwd > started.txt\n");
    QFile::setPermissions(QString::fromStdString(program),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    CSetting::Instance()->SetExecutablePath(QString::fromStdString(install.file("korvane")));
    CSetting::Instance()->Load({QStringLiteral("korvane")});
    auto& card = m_engine->folders["/old/"];
    card.check = 3;
    card.key = CFolderSearch::kOldPlayerPlugin;
    bool closed = false;
    QObject::connect(m_search.get(), &CFolderSearch::CloseRequested, [&] { closed = true; });
    m_search->StartSearch(QStringLiteral("/old/"), true);
    ASSERT_TRUE(SearchSettled());
    EXPECT_TRUE(closed);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(CSetting::Instance()->IsClosingForOldPlayer());
    const std::string folder = home.path() + "state/korvane/oldplay/";
    EXPECT_NE(testsupport::ReadFileText(folder + "TEMP_DIR.INI").find("DIR=/old/"),
              std::string::npos);
    ASSERT_TRUE(
        WaitUntil([&] { return QFile::exists(QString::fromStdString(folder + "started.txt")); }));
}

TEST_F(FolderSearchTest, OpenedFileMovesTheCalendarAndPlaysWhenThumbnailsAreDone) {
    auto& card = m_engine->folders["/card/"];
    card.days = {Day(2026, 12, 1, "/card/d1/"), Day(2026, 12, 2, "/card/d2/")};
    card.groups = {Group("/card/x.264", Time(2026, 12, 1)),
                   Group("/card/Y.264", Time(2026, 12, 2))};
    // The request spells the file y.264, while the engine reports Y.264 on the 2nd. Right after
    // OpenFile the file and its folder are stored, before any search result exists.
    m_search->OpenFile(QStringLiteral("/card/y.264"));
    EXPECT_EQ(m_search->GetOpenedFile(), QStringLiteral("/card/y.264"));
    EXPECT_EQ(CSetting::Instance()->GetLastFolder(), QStringLiteral("/card/"));
    ASSERT_TRUE(SearchSettled());
    // The file is checked before anything else.
    EXPECT_EQ(m_engine->Calls().front(), "checkfile /card/y.264");
    int y = 0, m = 0, d = 0;
    m_search->GetCurrentDay(&y, &m, &d);
    // The calendar moves to the file's day and the list holds only that day's group. The file then
    // plays once under its requested spelling, and afterwards the opened file is forgotten.
    EXPECT_EQ(d, 2);
    ASSERT_EQ(m_video.list.size(), 1u);
    EXPECT_EQ(FirstPath(m_video.list[0]), "/card/Y.264");
    EXPECT_EQ(m_video.played, std::vector<QString>{QStringLiteral("/card/y.264")});
    EXPECT_TRUE(m_search->GetOpenedFile().isEmpty());
}

// The pictures of the list before finish while the search of an opened file runs: the
// search's note stays, the panel's filters stay off and the file waits for its own list.
TEST_F(FolderSearchTest, PicturesOfTheListBeforeLeaveARunningSearchAndItsOpenedFile) {
    // The gate keeps the file search inside the engine while a preview-update message is posted
    // and then delivered at once with sendPostedEvents.
    CEvent gate(true, false);
    m_engine->gate = &gate;
    auto& card = m_engine->folders["/card/"];
    card.groups = {Group("/card/x.264", Time(2026, 12, 1)),
                   Group("/card/Y.264", Time(2026, 12, 1, 9))};
    m_search->OpenFile(QStringLiteral("/card/y.264"));
    ASSERT_TRUE(m_engine->entered.Wait(30000));
    ASSERT_TRUE(PostMessageTo(m_receiver.Id(), WM_PREVIEW_UPDATE));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(m_busy.shown) << "the search's note went before its list came";
    EXPECT_FALSE(m_fileType.enabled);
    EXPECT_TRUE(m_video.played.empty());
    EXPECT_EQ(m_search->GetOpenedFile(), QStringLiteral("/card/y.264"));
    // Once released, the search lists its groups, and only then plays the file and re-enables the
    // panel.
    gate.Set();
    ASSERT_TRUE(SearchSettled());
    EXPECT_EQ(m_video.played, std::vector<QString>{QStringLiteral("/card/y.264")});
    EXPECT_TRUE(m_fileType.enabled);
}

// The file check fails, so the box appears during OpenFile itself, with no wait, and no search
// starts.
TEST_F(FolderSearchTest, FileNoPluginOpensShowsText) {
    m_engine->checkFileResult = 1;
    m_search->OpenFile(QStringLiteral("/card/notes.txt"));
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_FALSE(m_search->IsSearching());
}

// The events arrive unordered and are sorted by time, so the 09:00 event, type 1017, comes first.
// 1001 gets the input label with "Door" from CheckFolder. 1002 falls back to I/O_2 because the
// second input has no name. 1017 has its own string, and type 77 gets only the bare input label.
// The calendar lands on the 3rd.
TEST_F(FolderSearchTest, EventsAreSortedLabelledAndChooseTheDay) {
    auto& card = m_engine->folders["/card/"];
    card.groups = {Group("/card/x.264", Time(2026, 11, 3))};
    card.events = {
        EventRecord(Time(2026, 11, 3, 12), 1001), EventRecord(Time(2026, 11, 3, 9), 1017),
        EventRecord(Time(2026, 11, 3, 10), 1002), EventRecord(Time(2026, 11, 3, 11), 77)};
    m_search->StartSearch(QStringLiteral("/card/"), true);
    ASSERT_TRUE(SearchSettled());
    const auto events = m_search->Events();
    ASSERT_EQ(events.size(), 4u);
    int32_t firstType = 0;
    // The type is read at offset 20, where EventRecord wrote it.
    std::memcpy(&firstType, events[0].constData() + 20, 4);
    EXPECT_EQ(firstType, 1017);
    CLanguage* l = CLanguage::Instance();
    EXPECT_EQ(m_fileType.labels[1001], l->GetString(10160) + QStringLiteral("Door"));
    EXPECT_EQ(m_fileType.labels[1002], QStringLiteral("I/O_2"));
    EXPECT_EQ(m_fileType.labels[1017], l->GetString(10024));
    EXPECT_EQ(m_fileType.labels[77], l->GetString(10160));
    EXPECT_EQ(m_calendar.day, 3);
}

// The first search stays inside the engine at the gate. The gate is cleared on the engine before
// the second start, so that search runs through.
TEST_F(FolderSearchTest, SecondSearchStartedAtOnceVoidsTheFirstsMessages) {
    CEvent gate(true, false);
    m_engine->gate = &gate;
    m_engine->folders["/a/"].groups = {Group("/a/x.264", Time(2026, 12, 1))};
    m_engine->folders["/b/"].groups = {Group("/b/y.264", Time(2026, 12, 1))};
    m_search->StartSearch(QStringLiteral("/a/"), true);
    ASSERT_TRUE(m_engine->entered.Wait(30000));
    const uint32_t first = m_search->CurrentSearchId();
    // The first search is blocked in the engine: the stop does not wait for it.
    QElapsedTimer timer;
    timer.start();
    m_engine->entered.Reset();
    m_engine->gate = nullptr;
    m_search->StartSearch(QStringLiteral("/b/"), true);
    // The gate is opened only by the test, so a start that waited for the stuck worker could never
    // come in under this bound.
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_NE(m_search->CurrentSearchId(), first);
    ASSERT_TRUE(WaitUntil([this] { return !m_video.list.empty(); }));
    gate.Set();  // the first search's results come late and are ignored
    QTest::qWait(200);
    QCoreApplication::processEvents();
    // Only the second search's group is kept, because the first search's id no longer matches.
    ASSERT_EQ(m_search->GroupsA().size(), 1u);
    EXPECT_EQ(FirstPath(m_search->GroupsA()[0]), "/b/y.264");
    ASSERT_EQ(m_video.list.size(), 1u);
    EXPECT_EQ(FirstPath(m_video.list[0]), "/b/y.264");
}

TEST_F(FolderSearchTest, StopSearchReturnsBeforeABlockedEngineIsReleased) {
    CEvent gate(true, false);
    m_engine->gate = &gate;
    m_engine->folders["/a/"].groups = {Group("/a/x.264", Time(2026, 12, 1))};
    m_search->StartSearch(QStringLiteral("/a/"), true);
    ASSERT_TRUE(m_engine->entered.Wait(30000));
    // StopSearch returning while the gate is still closed shows it did not wait; the results that
    // come after the release are dropped.
    m_search->StopSearch();
    EXPECT_FALSE(gate.IsSet());
    gate.Set();
    QTest::qWait(200);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_search->GroupsA().empty());
    EXPECT_TRUE(m_video.list.empty());
}

// The stop returns at once; the worker ends at its engine's next cancel check, and the
// shut-down before the engine goes waits for it, however many searches were stopped.
TEST_F(FolderSearchTest, StoppedWorkersEndAtTheirCancelCheckAndShutdownWaitsForThem) {
    // operator[] adds both folders with defaults, so their checks pass. The long walk keeps the
    // worker in the engine until its cancel check says stop. The stop must return within 1 s, and
    // the worker count falls to 0 once the walk notices.
    m_engine->folders["/a/"];
    m_engine->folders["/b/"];
    m_engine->untilCancelled = true;
    m_search->StartSearch(QStringLiteral("/a/"), true);
    ASSERT_TRUE(m_engine->entered.Wait(30000));
    QElapsedTimer timer;
    timer.start();
    m_search->StopSearch();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(m_search->IsSearching());
    ASSERT_TRUE(WaitUntil([this] { return m_search->StoppingWorkers() == 0; }));
    EXPECT_TRUE(m_engine->sawCancel);

    // A worker blocked where it cannot look at the check: the shut-down waits for it.
    CEvent gate(true, false);
    m_engine->untilCancelled = false;
    m_engine->gate = &gate;
    m_engine->entered.Reset();
    // Both searches block at the same closed gate, so the first becomes a stopped worker that
    // cannot reach a cancel check.
    m_search->StartSearch(QStringLiteral("/a/"), true);
    ASSERT_TRUE(m_engine->entered.Wait(30000));
    m_engine->entered.Reset();
    m_search->StartSearch(QStringLiteral("/b/"), true);
    ASSERT_TRUE(m_engine->entered.Wait(30000));
    EXPECT_EQ(m_search->StoppingWorkers(), 1u);
    // Opens the gate after 300 ms, so Shutdown can only return after waiting that long for the
    // blocked workers.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        gate.Set();
    });
    m_search->Shutdown();
    EXPECT_TRUE(gate.IsSet());
    EXPECT_EQ(m_search->StoppingWorkers(), 0u);
    EXPECT_FALSE(m_search->IsSearching());
    opener.join();
}

// CancelSearch ends the running search at once: the note is hidden, the panel is back and the list
// is empty. A second call finds nothing to cancel and returns false. The gate is opened last so
// the worker can leave the engine before teardown.
TEST_F(FolderSearchTest, EscapeCancelsARunningSearch) {
    CEvent gate(true, false);
    m_engine->gate = &gate;
    m_engine->folders["/a/"].groups = {Group("/a/x.264", Time(2026, 12, 1))};
    m_search->StartSearch(QStringLiteral("/a/"), true);
    ASSERT_TRUE(m_engine->entered.Wait(30000));
    EXPECT_TRUE(m_search->CancelSearch());
    EXPECT_FALSE(m_busy.shown);
    EXPECT_TRUE(m_fileType.enabled);
    EXPECT_TRUE(m_video.list.empty());
    EXPECT_FALSE(m_search->CancelSearch());
    gate.Set();
}

// With the filter on and type 4, the search calls the engine's alarm search with type 4.
TEST_F(FolderSearchTest, AlarmFilterIsReadBeforeTheWorkerStarts) {
    m_fileType.alarmFilter = true;
    m_fileType.alarmType = 4;
    m_engine->folders["/a/"].groups = {Group("/a/x.264", Time(2026, 12, 1), 4)};
    m_search->StartSearch(QStringLiteral("/a/"), true);
    ASSERT_TRUE(SearchSettled());
    const auto calls = m_engine->Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "alarm 4"), calls.end());
}

// The query lists what the kind row asks for: the alarm kind alone with every alarm type
// chosen lists the alarm recordings alone, the plain kind alone the plain ones, every kind all.
struct KindCase {
    const char* name;
    bool alarmFilter;
    int alarmType;
    std::vector<std::string> listed;
};
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class QueryByKind : public FolderSearchTest, public testing::WithParamInterface<KindCase> {};

// The full open lists all three groups; the panel is then switched, and RefreshList(0) queries the
// stored result again.
TEST_P(QueryByKind, ListsTheChosenKinds) {
    auto& card = m_engine->folders["/card/"];
    card.days = {Day(2026, 12, 1, "/card/2026-12-01/")};
    card.groups = {Group("/card/2026-12-01/plain.264", Time(2026, 12, 1, 8)),
                   Group("/card/2026-12-01/alarm1.264", Time(2026, 12, 1, 9), 1),
                   Group("/card/2026-12-01/alarm6.264", Time(2026, 12, 1, 10), 6)};
    m_search->StartSearch(QStringLiteral("/card"), true);
    ASSERT_TRUE(SearchSettled());
    ASSERT_EQ(m_video.list.size(), 3u);

    m_fileType.alarmFilter = GetParam().alarmFilter;
    m_fileType.alarmType = GetParam().alarmType;
    m_search->RefreshList(0);
    ASSERT_TRUE(SearchSettled());
    std::vector<std::string> listed;
    for (const auto& g : m_video.list)
        listed.push_back(FirstPath(g));
    EXPECT_EQ(listed, GetParam().listed);
}

// Types are bit masks matched against eventFlag. 1 | (1 << 2) is 5, sharing bit 0 with alarm1's
// flag 1 and bit 2 with alarm6's flag 6. 1 | (1 << 3) is 9, which shares only bit 0, so alarm6
// drops out.
INSTANTIATE_TEST_SUITE_P(
    Kinds, QueryByKind,
    testing::Values(
        KindCase{"alarm kind alone, every type",
                 true,
                 -1,
                 {"/card/2026-12-01/alarm1.264", "/card/2026-12-01/alarm6.264"}},
        // A chosen type keeps bit 0, the alarms without a type.
        KindCase{"alarm kind alone, type 2",
                 true,
                 1 | (1 << 2),
                 {"/card/2026-12-01/alarm1.264", "/card/2026-12-01/alarm6.264"}},
        KindCase{"alarm kind alone, type 3", true, 1 | (1 << 3), {"/card/2026-12-01/alarm1.264"}},
        KindCase{"plain kind alone", false, 0, {"/card/2026-12-01/plain.264"}},
        KindCase{"every kind",
                 false,
                 -1,
                 {"/card/2026-12-01/plain.264", "/card/2026-12-01/alarm1.264",
                  "/card/2026-12-01/alarm6.264"}}),
    [](const auto& info) { return testsupport::CaseName(info.param.name); });

// ---- every list view follows the search result -----------------------------------------------

// The list views that show the found groups, each keeping what it was last given.
class FakePreview : public IPreviewPage {
public:
    void StopWorker() override {}
    void ResetThumbnails() override {}
    void SetFileGroups(const FileGroupList& l) override { list = l; }
    void ThumbnailWorker(CEvent*) override {}
    FileGroupList list;
};

// filled starts at 99, so a 0 shows that FillPicker ran on an empty list.
class FakeVideoPanel : public IVideoPanel {
public:
    void SetPickerList(const FileGroupList& l) override { list = l; }
    void FillPicker() override { filled = list.size(); }
    void ShowMapWindow(bool) override {}
    FileGroupList list;
    size_t filled = 99;
};

class FakeChannelBar : public IChannelRecordBar {
public:
    void SetEvents(const std::vector<QByteArray>&) override {}
    void SetGroups(const FileGroupList& l) override { list = l; }
    void UpdateRecords() override {}
    void SetIoNames(const AVIOName&) override {}
    FileGroupList list;
};

// The three ways a shown result can become empty.
enum class Emptying { kFilterWithoutResult, kCancelledSearch, kFolderWithoutRecordings };

struct EmptyingCase {
    const char* name;
    Emptying action;  // what the operator does after a search that found three recordings
    bool messageBox;  // the action ends with the "nothing readable" box
};
void PrintTo(const EmptyingCase& c, std::ostream* os) {
    *os << c.name;
}

// SetUp gives the search three more list views on top of the fixture's four, and scripts a card
// with three groups on one day.
class ListViewsFollow : public FolderSearchTest, public testing::WithParamInterface<EmptyingCase> {
protected:
    void SetUp() override {
        FolderSearchTest::SetUp();
        SearchViews views;
        views.fileType = &m_fileType;
        views.video = &m_video;
        views.busy = &m_busy;
        views.calendar = &m_calendar;
        views.preview = &m_preview;
        views.videoPanel = &m_panel;
        views.channelBar = &m_bar;
        m_search->SetViews(views);
        auto& card = m_engine->folders["/card/"];
        card.days = {Day(2026, 12, 1, "/card/2026-12-01/")};
        card.groups = {Group("/card/2026-12-01/a.264", Time(2026, 12, 1, 8)),
                       Group("/card/2026-12-01/b.264", Time(2026, 12, 1, 9)),
                       Group("/card/2026-12-01/c.264", Time(2026, 12, 1, 10))};
    }
    void Act(Emptying action) {
        switch (action) {
            case Emptying::kFilterWithoutResult:
                m_fileType.hourMask = 1 << 3;  // no recording starts at 03:00
                m_search->RefreshList(0);
                break;
            // The gate holds the new search inside the engine so it can be cancelled while
            // running, then opens to let the worker end. The ASSERT inside this void helper leaves
            // only Act.
            case Emptying::kCancelledSearch:
                m_engine->entered.Reset();
                m_engine->gate = &m_gate;
                m_search->StartSearch(QStringLiteral("/card"), true);
                ASSERT_TRUE(m_engine->entered.Wait(30000));
                EXPECT_TRUE(m_search->CancelSearch());
                m_gate.Set();
                break;
            // An unscripted folder fails the check, which shows the box counted below.
            case Emptying::kFolderWithoutRecordings:
                m_search->StartSearch(QStringLiteral("/nothing-here/"), true);
                break;
        }
    }
    FakePreview m_preview;
    FakeVideoPanel m_panel;
    FakeChannelBar m_bar;
    CEvent m_gate{true, false};
};

TEST_P(ListViewsFollow, EveryListViewEmptiesWithTheResult) {
    m_search->StartSearch(QStringLiteral("/card"), true);
    ASSERT_TRUE(SearchSettled());
    // The picker may be filled later than the search settles, hence its own wait.
    ASSERT_TRUE(WaitUntil([this] { return m_panel.filled == 3; }));
    ASSERT_EQ(m_preview.list.size(), 3u);
    ASSERT_EQ(m_bar.list.size(), 3u);
    // Boxes from the first search are cleared, so only the action's box is counted.
    m_boxes.clear();

    Act(GetParam().action);
    ASSERT_TRUE(SearchSettled());
    EXPECT_TRUE(m_video.list.empty());
    EXPECT_TRUE(m_preview.list.empty()) << "the preview page keeps the groups before";
    EXPECT_TRUE(m_panel.list.empty());
    EXPECT_EQ(m_panel.filled, 0u) << "the picker was not emptied";
    EXPECT_TRUE(m_bar.list.empty());
    EXPECT_TRUE(m_fileType.enabled);
    EXPECT_EQ(m_boxes.size(), GetParam().messageBox ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Actions, ListViewsFollow,
                         testing::Values(EmptyingCase{"filter query without result",
                                                      Emptying::kFilterWithoutResult, false},
                                         EmptyingCase{"cancelled search",
                                                      Emptying::kCancelledSearch, false},
                                         EmptyingCase{"folder without recordings",
                                                      Emptying::kFolderWithoutRecordings, true}),
                         [](const auto& info) { return testsupport::CaseName(info.param.name); });

// ---- the hand-over depth rule --------------------------------------------------------------

// Hand-overs come from a script; each box of the search runs the next scripted step.
class HandOverDepth : public FolderSearchTest {
protected:
    void SetUp() override {
        FolderSearchTest::SetUp();
        m_engine->folders["/h/"].groups = {Group("/h/x.264", Time(2026, 12, 1))};
        // The reader hands out the scripted (type, path) pairs in order and answers false with
        // type 0 once they are used up; m_reads counts every call.
        m_search->SetHandOverReader([this](int* type, QString* path) {
            ++m_reads;
            if (m_waiting.empty()) {
                *type = 0;
                return false;
            }
            *type = m_waiting.front().first;
            *path = m_waiting.front().second;
            m_waiting.erase(m_waiting.begin());
            return true;
        });
        // Replaces the fixture's box handler. It notes the hand-over depth at each box and runs
        // the next scripted step inside it, as if a hand-over arrived while the box was open.
        SetMessageBoxHandler([this](const QString&, unsigned, QWidget*) {
            m_depthsInBoxes.push_back(m_search->HandOverDepth());
            if (!m_inBox.empty()) {
                auto step = m_inBox.front();
                m_inBox.erase(m_inBox.begin());
                step();
            }
            return static_cast<int>(IDOK);
        });
    }
    std::vector<std::pair<int, QString>> m_waiting;
    std::vector<std::function<void()>> m_inBox;
    std::vector<int> m_depthsInBoxes;
    int m_reads = 0;
};

// Type 2 with a folder path starts a search there, and the depth is back to 0 once it is handled.
// With 0 the reader is not asked, so m_reads stays 1.
TEST_F(HandOverDepth, IdleHandOverIsHandled) {
    m_waiting = {{2, QStringLiteral("/h/")}};
    EXPECT_TRUE(m_search->OnOpenPath(1));
    EXPECT_EQ(m_search->GetSearchPath(), QStringLiteral("/h/"));
    EXPECT_EQ(m_search->HandOverDepth(), 0);
    EXPECT_TRUE(m_search->OnOpenPath(0));  // nothing handed over: only shown
    EXPECT_EQ(m_reads, 1);
}

// Type 1 opens a file, and the failing file check shows a box at depth 1. A folder hand-over
// arriving in that box is handled at once and becomes the search path.
TEST_F(HandOverDepth, HandOverDuringTheFirstsBoxIsHandledAtOnce) {
    m_engine->checkFileResult = 1;  // the first one's file shows a box
    m_waiting = {{1, QStringLiteral("/h/notes.txt")}};
    bool innerHandled = false;
    m_inBox = {[&] {
        m_engine->checkFileResult = 0;
        m_waiting = {{2, QStringLiteral("/h/")}};
        innerHandled = m_search->OnOpenPath(1);
    }};
    EXPECT_TRUE(m_search->OnOpenPath(1));
    EXPECT_EQ(m_depthsInBoxes, std::vector<int>{1});
    EXPECT_TRUE(innerHandled);
    EXPECT_EQ(m_search->GetSearchPath(), QStringLiteral("/h/"));
    EXPECT_EQ(m_search->HandOverDepth(), 0);
}

// The second call, made inside the first box, finds nothing waiting. The third, at that depth,
// returns false without asking the reader, so its hand-over stays waiting.
TEST_F(HandOverDepth, ThirdHandOverWhileTheSecondFoundNothingIsDropped) {
    m_engine->checkFileResult = 1;
    m_waiting = {{1, QStringLiteral("/h/notes.txt")}};
    bool second = false;
    bool third = true;
    int readsBeforeThird = 0;
    m_inBox = {[&] {
        second = m_search->OnOpenPath(1);  // nothing waiting: the depth stays 2
        m_waiting = {{2, QStringLiteral("/h/")}};
        readsBeforeThird = m_reads;
        third = m_search->OnOpenPath(1);
    }};
    EXPECT_TRUE(m_search->OnOpenPath(1));
    EXPECT_TRUE(second);
    EXPECT_FALSE(third);
    EXPECT_EQ(m_reads, readsBeforeThird);
    EXPECT_EQ(m_waiting.size(), 1u);
    EXPECT_EQ(m_search->HandOverDepth(), 0);
}

// ---- filters and tables --------------------------------------------------------------------

struct FilterCase {
    const char* name;
    bool byDay;
    int alarmType;
    int hourMask;
    std::vector<std::string> expected;
    bool alarmOnly = false;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

class FilterGroupsTable : public ::testing::TestWithParam<FilterCase> {};

// target starts with a stale group that must disappear, so FilterGroups replaces the list rather
// than appending to it. byDay gives the span from 1 Dec 00:00:00 to start + 86399, which is
// 23:59:59 the same day; 0 and 0 mean no span.
TEST_P(FilterGroupsTable, Keeps) {
    const FilterCase& c = GetParam();
    const FileGroupList source = {
        Copy(Group("prev_day_23", Time(2026, 11, 30, 23, 59, 59))),
        Copy(Group("day_00_plain", Time(2026, 12, 1, 0, 0, 0))),
        Copy(Group("day_09_alarm1", Time(2026, 12, 1, 9), 1)),
        Copy(Group("day_13_alarm6", Time(2026, 12, 1, 13), 6)),
        Copy(Group("day_23_end", Time(2026, 12, 1, 23, 59, 59))),
        Copy(Group("next_day_00", Time(2026, 12, 2, 0, 0, 0))),
    };
    const int64_t start = SystemTimeToTime64(Time(2026, 12, 1, 0, 0, 0), false);
    FileGroupList target = {Copy(Group("stale", Time(2020, 1, 1)))};
    CFolderSearch::FilterGroups(source, &target, c.byDay ? start : 0, c.byDay ? start + 86399 : 0,
                                c.alarmType, c.hourMask, c.alarmOnly);
    std::vector<std::string> kept;
    for (const auto& g : target)
        kept.push_back(FirstPath(g));
    EXPECT_EQ(kept, c.expected);
}

// The day span keeps both ends and drops 23:59:59 the day before and 00:00:00 the day after. Alarm
// types match eventFlag by shared bits: 2 shares bit 1 with 6, 5 shares bit 0 with 1 and bit 2
// with 6, and 0 keeps the plain groups. Both filters must pass: type 6 keeps only the 13:00 alarm,
// which hour 9 rejects, so nothing is left. With alarm only set, -1 keeps every group that has an
// alarm flag.
const FilterCase kFilterCases[] = {
    {"no_filter_copies",
     false,
     -1,
     -1,
     {"prev_day_23", "day_00_plain", "day_09_alarm1", "day_13_alarm6", "day_23_end",
      "next_day_00"}},
    {"day_span_both_ends_included",
     true,
     -1,
     -1,
     {"day_00_plain", "day_09_alarm1", "day_13_alarm6", "day_23_end"}},
    {"alarm_0_keeps_plain", true, 0, -1, {"day_00_plain", "day_23_end"}},
    {"alarm_2_shares_a_bit_with_6", true, 2, -1, {"day_13_alarm6"}},
    {"alarm_5_shares_bits_with_1_and_6", true, 5, -1, {"day_09_alarm1", "day_13_alarm6"}},
    {"hour_bits_9_and_23", true, -1, (1 << 9) | (1 << 23), {"day_09_alarm1", "day_23_end"}},
    {"hour_mask_without_day", false, -1, 1 << 0, {"day_00_plain", "next_day_00"}},
    {"alarm_and_hour_together", true, 6, 1 << 9, {}},
    {"alarm_only_every_type_keeps_alarms", true, -1, -1, {"day_09_alarm1", "day_13_alarm6"}, true},
    {"alarm_only_type_4_shares_a_bit_with_6", true, 4, -1, {"day_13_alarm6"}, true},
};

INSTANTIATE_TEST_SUITE_P(Filters, FilterGroupsTable, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Day 1 is reported twice with different folders, day 2 is reported without a folder, and day 3
// appears only through a group's start time.
TEST_F(FolderSearchTest, DayFolderFromReportedDaysElseDerivedDays) {
    auto& card = m_engine->folders["/card/"];
    card.days = {Day(2026, 12, 1, "/card/d1/"), Day(2026, 12, 2, ""),
                 Day(2026, 12, 1, "/card/other/")};
    card.groups = {Group("/card/d3/z.264", Time(2026, 12, 3)),
                   Group("/card/d1/x.264", Time(2026, 12, 1))};
    m_search->StartSearch(QStringLiteral("/card/"), true);
    ASSERT_TRUE(SearchSettled());
    const struct {
        int day;
        QString folder;
    } cases[] = {
        {1, QStringLiteral("/card/d1/")},   // the first reported record wins
        {2, QStringLiteral("2026-12-02")},  // a reported day without folder gets its date
        {3, QStringLiteral("/card/d3/")},   // only derived from a group
        {4, QString()},                     // neither
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_search->GetDayFolder(2026, 12, c.day), c.folder) << c.day;
    // A reported day without a folder also has its path filled with its date in the stored list.
    EXPECT_STREQ(m_search->DaysD()[1].path, "2026-12-02");
}

// Each input name has a 20-byte slot. Slot 0 is full, so 1001's label stops after 20 letters, and
// the rest spills into slot 1, which 1002 reads. 1003 reads slot 2, written as UTF-8, and 1004
// reads slot 3, written in the encoding passed; both must give the same text. 1016's name is
// empty, so it gets I/O_16, while 1018 to 1020 and 1000 have strings of their own.
TEST(EventLabels, InputNamesAreReadWithinTheirTwentyBytes) {
    AVIOName names{};
    std::memcpy(names.names, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26);    // line 1 runs into line 2
    std::memcpy(names.names + 40, "\xe8\xbd\xa6\xe9\x97\xa8", 6);  // UTF-8
    std::memcpy(names.names + 60, "\xb3\xb5\xc3\xc5", 4);          // GB18030
    CLanguage* l = CLanguage::Instance();
    EXPECT_EQ(CFolderSearch::EventLabel(1001, names, "GB18030"),
              l->GetString(10160) + QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    EXPECT_EQ(CFolderSearch::EventLabel(1002, names, "GB18030"),
              l->GetString(10160) + QStringLiteral("UVWXYZ"));
    EXPECT_EQ(CFolderSearch::EventLabel(1003, names, "GB18030"),
              l->GetString(10160) + QString::fromUtf8("\xe8\xbd\xa6\xe9\x97\xa8"));
    EXPECT_EQ(CFolderSearch::EventLabel(1004, names, "GB18030"),
              l->GetString(10160) + QString::fromUtf8("\xe8\xbd\xa6\xe9\x97\xa8"));
    EXPECT_EQ(CFolderSearch::EventLabel(1016, names, "GB18030"), QStringLiteral("I/O_16"));
    EXPECT_EQ(CFolderSearch::EventLabel(1018, names, "GB18030"), l->GetString(10025));
    EXPECT_EQ(CFolderSearch::EventLabel(1019, names, "GB18030"), l->GetString(10026));
    EXPECT_EQ(CFolderSearch::EventLabel(1020, names, "GB18030"), l->GetString(10038));
    EXPECT_EQ(CFolderSearch::EventLabel(1000, names, "GB18030"), l->GetString(10160));
}

}  // namespace
