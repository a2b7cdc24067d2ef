// The password loop of the engine wrapper through the real engine, loaded from a test copy
// of its folder that holds only the scripted test plug-in, taught to want a password. Its
// call log shows the password tables the engine handed on.

#include <gtest/gtest.h>

#include <QString>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "AVPlayer.h"
#include "IniFile.h"
#include "PasswordPrompt.h"
#include "Setting.h"
#include "TestSupport.h"
#include "ViewTestSettings.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ReadFileText;
using testsupport::TempDir;
using testsupport::WriteFileText;

// Every Open names this plug-in, so each open goes through the scripted plug-in whose script and
// log paths SetUp puts in the environment.
constexpr char kPlugin[] = "libsorvat_test.so";

// One answer of the prompt: a password with the remember choice, or a cancel.
struct Answer {
    std::optional<QString> text;  // none: Cancel
    // Copied into the prompt's answer only when text is present; a cancel returns before touching
    // the answer, so the prefilled value stays.
    int remember = 1;
};

Answer Typed(const char* text, int remember = 1) {
    return {QString::fromUtf8(text), remember};
}
Answer Cancel() {
    return {std::nullopt, 1};
}

class PasswordLoop : public ::testing::Test {
protected:
    // One engine serves the whole suite, while each test gets a fresh fixture and so its own
    // temporary home and settings.
    static void SetUpTestSuite() { AVPLAY_Initialize(); }
    static void TearDownTestSuite() { AVPLAY_UnInitialize(); }

    void SetUp() override {
        // These point the scripted plug-in at this test's files: the script it reads for the
        // wanted password and the log it appends its calls to. They must be set before any open.
        setenv("KORVANE_TEST_PLUGIN_SCRIPT", m_home.file("plugin.script").c_str(), 1);
        setenv("KORVANE_TEST_PLUGIN_LOG", m_home.file("calls.log").c_str(), 1);
        // Every test starts with the recording wanting "right"; a test can call Want again before
        // it opens the player.
        Want("right");
        // The handler records the prefilled remember value on every call, even one that then
        // cancels, so m_prefilledRemember.size() counts prompts. It answers from the front of
        // m_answers, and an empty queue or a Cancel makes it return false.
        SetPasswordPromptHandler([this](PasswordAnswer* answer) {
            m_prefilledRemember.push_back(answer->remember);
            if (m_answers.empty())
                return false;
            const Answer a = m_answers.front();
            m_answers.pop_front();
            if (!a.text)
                return false;
            answer->text = *a.text;
            answer->remember = a.remember;
            return true;
        });
        // Settings load only after the script exists and the handler is installed, the way the
        // program loads them at start.
        Reload();
    }
    void TearDown() override {
        // An empty handler replaces the lambda, which captures this and must not run once the
        // fixture is gone.
        SetPasswordPromptHandler({});
        // Releases the settings instance this test used; the next test's SetUp loads settings
        // again from its own home.
        CSetting::Release();
        unsetenv("KORVANE_TEST_PLUGIN_SCRIPT");
        unsetenv("KORVANE_TEST_PLUGIN_LOG");
    }

    // The settings as the program loads them at start.
    void Reload() { LoadTestSettings(m_home); }

    void Want(const std::string& password) {
        // The script is one line, password=<password>, and writing it again replaces the password
        // the recording wants.
        WriteFileText(m_home.file("plugin.script"), "password=" + password + "\n");
    }

    int Open(CAVPlayer* player) {
        // A single path on channel 0 with count 1 and one window id 0; group.channels doubles as
        // the channel list handed to Open.
        FileGroupRecord group{};
        std::strcpy(group.paths[0], "/rec/CH01_20240502_140830.avi");
        group.channels[0] = 0;
        group.count = 1;
        const uint32_t windows[1] = {0};
        player->SetPluginName(kPlugin);
        // The tests expect 0 when the file opens and 2 when the prompt is cancelled or the player
        // has no prompt.
        return player->Open(group, group.channels, windows, 1, 1);
    }

    // The password tables the plug-in got, one per open call: "count entry|entry".
    std::vector<std::string> Tables() const {
        // Each log line after the marker yields its rest up to the newline. For example, the line
        // "AVFILE_FEOpenFile.table 2 good|wrong1" gives "2 good|wrong1", and an empty table gives
        // "0 ". If the last line has no newline, find returns npos and substr takes the rest.
        std::vector<std::string> tables;
        const std::string text = ReadFileText(m_home.file("calls.log"));
        const std::string marker = "AVFILE_FEOpenFile.table ";
        size_t at = 0;
        while ((at = text.find(marker, at)) != std::string::npos) {
            at += marker.size();
            const size_t end = text.find('\n', at);
            tables.push_back(text.substr(at, end - at));
        }
        return tables;
    }

    // The live settings write under XDG_CONFIG_HOME, which PasswordFileWith sets back to the
    // home's config folder after its scratch write.
    std::string PasswordFile() const { return m_home.path() + "config/korvane/authz.dat"; }
    std::vector<uint8_t> PasswordFileBytes() const { return ReadFileBytes(PasswordFile()); }

    // authz.dat holding `text` as the settings write it, or an empty entry for "".
    std::vector<uint8_t> PasswordFileWith(const std::string& text) const {
        // A separate CSetting saves a single entry into a scratch folder, so the tests compare
        // whole files without knowing their format. XDG_CONFIG_HOME is switched only around
        // AddPassword.
        CSetting scratch;
        scratch.SetExecutablePath(QString::fromStdString(testsupport::BinDir() + "korvane"));
        PasswordEntry entry{};
        // Only the text's bytes are copied, without a terminator; the zero-initialised entry
        // supplies the rest, and "" leaves the entry all zeros. Callers pass short texts only.
        std::memcpy(entry.password, text.data(), text.size());
        const std::string saved = m_home.file("scratch.dat");
        setenv("XDG_CONFIG_HOME", m_home.file("scratch").c_str(), 1);
        scratch.AddPassword(entry);
        setenv("XDG_CONFIG_HOME", m_home.file("config").c_str(), 1);
        return ReadFileBytes(m_home.path() + "scratch/korvane/authz.dat");
    }

    // Reads SAVE from the PASSWORD section of the player ini; -1 means the key or the file is
    // missing.
    int SaveSetting() const {
        return IniFile::ReadInt(m_home.path() + "config/korvane/player/Player.ini", "PASSWORD",
                                "SAVE", -1);
    }

    std::vector<std::string> Saved() const {
        std::vector<std::string> list;
        // Reads the live settings' in-memory list, not the file. Each entry is cut at its first
        // zero or at 40 bytes, so an all-zero entry shows as "".
        const CSetting* s = CSetting::Instance();
        const PasswordEntry* entries = s->GetSavedPasswords();
        for (int i = 0; entries && i < s->GetSavedPasswordCount(); ++i)
            list.emplace_back(entries[i].password, strnlen(entries[i].password, 40));
        return list;
    }

    // Per-test temporary home holding the plug-in script, the call log, the config folder and the
    // scratch files.
    TempDir m_home;
    // Prompt answers, handed out front first.
    std::deque<Answer> m_answers;
    // The remember value each prompt opened with, one per prompt.
    std::vector<int> m_prefilledRemember;
};

TEST_F(PasswordLoop, WrongGuessesAskAgainUntilTheRightOneIsSaved) {
    // The first open tries the empty saved list ("0 "), then each guess alone, giving four tables.
    // Only the third guess matches, and only it is saved, with SAVE set to 1.
    m_answers = {Typed("wrong1"), Typed("wrong2"), Typed("right")};
    CAVPlayer player(CAVPlayer::kPromptForPassword);
    EXPECT_EQ(Open(&player), 0);
    EXPECT_TRUE(player.IsOpen());
    EXPECT_EQ(Tables(), (std::vector<std::string>{"0 ", "1 wrong1", "1 wrong2", "1 right"}));
    EXPECT_EQ(Saved(), (std::vector<std::string>{"right"}));
    EXPECT_EQ(PasswordFileBytes(), PasswordFileWith("right"));
    EXPECT_EQ(SaveSetting(), 1);

    // Read back at the next start, the saved password opens without a question.
    player.Close();
    // Reload reads the file and the ini back as at a fresh start, so an empty m_prefilledRemember
    // afterwards proves no prompt ran.
    Reload();
    m_prefilledRemember.clear();
    EXPECT_EQ(Open(&player), 0);
    EXPECT_TRUE(m_prefilledRemember.empty());
    EXPECT_EQ(Tables().back(), "1 right");
}

TEST_F(PasswordLoop, CancelReturnsTwoWithNoHandleAndSavesNothing) {
    // The cancel on the second prompt ends the loop after two tables, and the password file is
    // never created.
    m_answers = {Typed("wrong1"), Cancel()};
    CAVPlayer player(CAVPlayer::kPromptForPassword);
    EXPECT_EQ(Open(&player), 2);
    EXPECT_FALSE(player.IsOpen());
    EXPECT_EQ(Tables(), (std::vector<std::string>{"0 ", "1 wrong1"}));
    EXPECT_TRUE(Saved().empty());
    EXPECT_TRUE(PasswordFileBytes().empty()) << "authz.dat was never written";
}

TEST_F(PasswordLoop, AWrongGuessNeverReplacesAGoodSavedPassword) {
    // "good" opens other recordings; this one wants "right".
    CSetting::Instance()->AddPassword(PasswordEntry{"good"});
    const std::vector<uint8_t> before = PasswordFileBytes();
    ASSERT_EQ(before, PasswordFileWith("good"));
    m_answers = {Typed("wrong1"), Cancel()};
    CAVPlayer player(CAVPlayer::kPromptForPassword);
    EXPECT_EQ(Open(&player), 2);
    EXPECT_EQ(Tables(), (std::vector<std::string>{"1 good", "2 good|wrong1"}));
    EXPECT_EQ(Saved(), (std::vector<std::string>{"good"}));
    EXPECT_EQ(PasswordFileBytes(), before);
}

TEST_F(PasswordLoop, AnUntickedPasswordOpensButIsNeverSaved) {
    CSetting::Instance()->AddPassword(PasswordEntry{"good"});
    // The prompt still opens ticked, as the single 1 in m_prefilledRemember shows; the unticked
    // answer opens the file and turns SAVE to 0.
    m_answers = {Typed("right", 0)};
    CAVPlayer player(CAVPlayer::kPromptForPassword);
    EXPECT_EQ(Open(&player), 0);
    EXPECT_EQ(m_prefilledRemember, (std::vector<int>{1}));
    EXPECT_EQ(Tables(), (std::vector<std::string>{"1 good", "2 good|right"}));
    EXPECT_EQ(SaveSetting(), 0);
    // Not remembering empties the list after the open, so nothing typed outlives it.
    EXPECT_EQ(Saved(), (std::vector<std::string>{""}));
    // The file matches what a single all-zero entry writes, and a search of its bytes finds no
    // trace of the typed text.
    EXPECT_EQ(PasswordFileBytes(), PasswordFileWith(""));
    const std::vector<uint8_t> bytes = PasswordFileBytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("right"), std::string::npos);

    // The next prompt starts unticked.
    player.Close();
    // Because the list was emptied, this second open prompts straight away, and that prompt starts
    // with remember 0, the last choice.
    m_answers = {Cancel()};
    EXPECT_EQ(Open(&player), 2);
    EXPECT_EQ(m_prefilledRemember, (std::vector<int>{1, 0}));
}

TEST_F(PasswordLoop, SaveZeroEmptiesTheListAfterEveryOpen) {
    CSetting::Instance()->AddPassword(PasswordEntry{"right"});
    // SAVE is set to 0 after the password was stored, so the stored entry is still there for the
    // first open.
    CSetting::Instance()->SetSavePassword(0);
    CAVPlayer player(CAVPlayer::kPromptForPassword);
    // The password saved before still serves once...
    EXPECT_EQ(Open(&player), 0);
    EXPECT_EQ(Saved(), (std::vector<std::string>{""}));
    EXPECT_EQ(PasswordFileBytes(), PasswordFileWith(""));
    // ...and then the recording asks again.
    m_answers = {Cancel()};
    EXPECT_EQ(Open(&player), 2);
    // The second table, "1 ", is one entry whose text is empty, not an empty list.
    EXPECT_EQ(Tables(), (std::vector<std::string>{"1 right", "1 "}));
    EXPECT_EQ(Saved(), (std::vector<std::string>{""}));
    // Ticking "remember" again saves the password that opened.
    m_answers = {Typed("right", 1)};
    // Answering with remember 1 sets SAVE back to 1 and stores the password that opened.
    EXPECT_EQ(Open(&player), 0);
    EXPECT_EQ(SaveSetting(), 1);
    EXPECT_EQ(Saved(), (std::vector<std::string>{"right"}));
    EXPECT_EQ(PasswordFileBytes(), PasswordFileWith("right"));
}

// Passwords the entry cannot hold never reach the engine; the prompt is asked again.
TEST_F(PasswordLoop, EmptyAndOverlongAnswersAreAskedAgain) {
    const std::string thirtyThree(33, 'a');
    // 19 two-byte characters: 38 bytes of UTF-8, past the entry's 36.
    std::string wide;
    for (int i = 0; i < 19; ++i)
        wide += "\xC3\xA9";
    // The first three answers are empty, 33 one-byte characters and 38 bytes, so none reaches the
    // engine. The prompt is asked four times, and only the first empty try and "1 right" appear as
    // tables.
    m_answers = {Typed(""), Typed(thirtyThree.c_str()), Typed(wide.c_str()), Typed("right")};
    CAVPlayer player(CAVPlayer::kPromptForPassword);
    EXPECT_EQ(Open(&player), 0);
    EXPECT_EQ(m_prefilledRemember.size(), 4u);
    EXPECT_EQ(Tables(), (std::vector<std::string>{"0 ", "1 right"}));
}

TEST_F(PasswordLoop, ThirtySixBytesOfUtf8FitTheEntry) {
    // 18 two-byte characters: exactly 36 bytes, the terminator and three zeros behind.
    std::string wide;
    for (int i = 0; i < 18; ++i)
        wide += "\xC3\xA9";
    // The script and the answer both use the 36-byte text, so the open succeeds with the longest
    // entry that fits.
    Want(wide);
    m_answers = {Typed(wide.c_str())};
    CAVPlayer player(CAVPlayer::kPromptForPassword);
    EXPECT_EQ(Open(&player), 0);
    ASSERT_EQ(Saved().size(), 1u);
    EXPECT_EQ(Saved()[0], wide);
    const PasswordEntry* entry = CSetting::Instance()->GetSavedPasswords();
    // Bytes 36 to 39 of the 40-byte field must all be zero: the terminator straight after the
    // text, then the padding.
    for (int i = 36; i < 40; ++i)
        EXPECT_EQ(entry->password[i], 0) << i;
}

// A player without a prompt (a worker's) answers 2 and leaves the settings alone.
TEST_F(PasswordLoop, APlayerWithoutPromptReturnsTwo) {
    CSetting::Instance()->SetSavePassword(0);
    // A default-constructed player tries only the passwords it holds, here none, so the table is
    // "0 ". It returns 2 without calling the handler.
    CAVPlayer worker;
    EXPECT_EQ(Open(&worker), 2);
    EXPECT_FALSE(worker.IsOpen());
    EXPECT_TRUE(m_prefilledRemember.empty());
    EXPECT_TRUE(PasswordFileBytes().empty());
    // With the passwords its creator handed it, it opens.
    const PasswordEntry entries[2] = {PasswordEntry{"other"}, PasswordEntry{"right"}};
    // Both handed passwords go into one table, "2 other|right", and "right" opens the recording.
    worker.SetPasswords(entries, 2);
    EXPECT_EQ(Open(&worker), 0);
    EXPECT_EQ(Tables(), (std::vector<std::string>{"0 ", "2 other|right"}));
}

// Without an open handle nothing reaches the engine, and every result is false or 0.
TEST_F(PasswordLoop, WithoutAHandleNothingReachesTheEngine) {
    CAVPlayer player(CAVPlayer::kPromptForPassword);
    PlayInfo info;
    // The output records are filled with 0x5A first, so zeros in them afterwards show that the
    // calls cleared them.
    std::memset(&info, 0x5A, sizeof info);
    TerminalInfo terminal;
    std::memset(&terminal, 0x5A, sizeof terminal);
    GpsInfo gps;
    std::memset(&gps, 0x5A, sizeof gps);
    // Width and height start at set values and must come back unchanged: GetVideoSize without a
    // handle leaves them alone, unlike the records.
    int width = 352, height = 288;
    const std::string shot = m_home.file("shot.bmp");
    const std::vector<std::pair<const char*, bool>> results = {
        {"Play", player.Play()},
        {"Pause", player.Pause(1)},
        {"Stop", player.Stop()},
        {"Faster", player.Faster()},
        {"Slower", player.Slower()},
        {"SetPlayRate", player.SetPlayRate(3)},
        {"SetPlayTime", player.SetPlayTime(100)},
        {"GetFileInfo", player.GetFileInfo(&info)},
        {"GetTerminalInfo", player.GetTerminalInfo(&terminal)},
        {"PlaySound", player.PlaySound(0)},
        {"StopSound", player.StopSound()},
        {"SetVolume", player.SetVolume(40)},
        {"SetPlayMode", player.SetPlayMode(0)},
        {"SetMinPlayRate", player.SetMinPlayRate(2)},
        {"Capture", player.Capture(0, shot.c_str(), 0)},
        {"PlayFirstFrame", player.PlayFirstFrame()},
        {"PlayOneFrame", player.PlayOneFrame(0, 0)},
        {"ReadFirstGPSInfo", player.ReadFirstGPSInfo(0, &gps)},
        {"ShowOSDText", player.ShowOSDText(0, 1, "x", 0, 0, 0, 0)},
        {"SetDisplayCallBack", player.SetDisplayCallBack(1, nullptr)},
        {"SetBFrameCallBack", player.SetBFrameCallBack(1, nullptr)},
        {"SetEndCallBack", player.SetEndCallBack(1, nullptr)},
        {"SetMsgInitDraw", player.SetMsgInitDraw(1, 1)},
        {"GetVideoSize", player.GetVideoSize(0, &width, &height)},
        {"SetPlayRect", player.SetPlayRect(0, nullptr)},
        {"SetZoom", player.SetZoom(0, 1, 1, 100)},
        {"SetOffsetStart", player.SetOffsetStart(0, 1, 1, 1)},
        {"SetOffsetEnd", player.SetOffsetEnd(0, 1, 1)},
    };
    // These calls return nothing, so only the empty call log at the end shows they never reached
    // the plug-in.
    player.AdjustedWnd();
    player.SetMirrorMode(0, 1);
    player.Close();
    for (const auto& [name, result] : results)
        EXPECT_FALSE(result) << name;
    EXPECT_EQ(player.GetPlayTime(), 0);
    EXPECT_EQ(player.GetDuration(), 0);
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(player.IsSoundOff());
    EXPECT_EQ(player.IsPlaying(), 0);
    EXPECT_EQ(player.IsPaused(), 0);
    EXPECT_EQ(player.GetPlayRate(), 0);
    EXPECT_EQ(player.GetVolume(), 0);
    EXPECT_EQ(width, 352);
    EXPECT_EQ(height, 288);
    EXPECT_EQ(info.durationMs, 0) << "output records are zeroed";
    EXPECT_EQ(terminal.waterMark, 0);
    EXPECT_EQ(gps.valid, 0);
    EXPECT_TRUE(ReadFileBytes(shot).empty());
    // The empty log shows no open was attempted either, not even a failing one.
    EXPECT_EQ(ReadFileText(m_home.file("calls.log")), "") << "the plug-in was never called";
}

}  // namespace
