/*
 * Gives the channel-window tests a fake of the view a CWndVideo reports to, and a helper that
 * points the language table at the English file. FakeVideoOwner answers the window's questions
 * from public fields the test sets beforehand and logs each action it is asked for as a short
 * string in `calls`, so a test can check a whole sequence against one vector. ShowGroup fills in
 * the shown recording; until it is called, or playerOpen is set, GetShownGroup reports nothing,
 * and GetVideoSize reports nothing until videoWidth is positive.
 */
#pragma once

// A stand-in for the video view that records what a channel window asks of it, and the
// English language table the menus read their texts from.

#include <QString>
#include <cstring>
#include <string>
#include <vector>

#include "Language.h"
#include "TestSupport.h"
#include "VideoWindowOwner.h"

class FakeVideoOwner : public IVideoWindowOwner {
public:
    // Each action in call order as text with its arguments, e.g. "zoom 2 500,500 400"; fixtures
    // clear it after setup so a test sees only its own calls.
    std::vector<std::string> calls;
    bool playerOpen = false;
    bool fullScreen = false;
    int selected = 0;
    int videoWidth = 0;
    int videoHeight = 0;
    bool mirrored = false;
    bool allMirrored = false;
    // The recording GetShownGroup copies out; a test may change a path or channel in it after
    // ShowGroup, e.g. to give window 2 the channel 5.
    FileGroupCopy group{};

    // A shown recording of `count` channels whose paths are "/rec/CH<n>.avi".
    void ShowGroup(int count) {
        playerOpen = true;
        group = FileGroupCopy{};
        group.group.count = count;
        for (int i = 0; i < count; ++i) {
            const std::string path = "/rec/CH" + std::to_string(i + 1) + ".avi";
            // size() + 1 copies the terminating NUL as well; callers keep `count` within the
            // group's arrays, as the tests do with at most 9 channels.
            std::memcpy(group.group.paths[i], path.c_str(), path.size() + 1);
            // Window i shows channel i unless a test changes it afterwards.
            group.group.channels[i] = i;
        }
    }

    void SetOneWindow() override { calls.push_back("one"); }
    void SetFourWindows() override { calls.push_back("four"); }
    void SetNineWindows() override { calls.push_back("nine"); }
    void SelectWindow(int index) override {
        selected = index;
        calls.push_back("select " + std::to_string(index));
    }
    int GetSelectedWindow() const override { return selected; }
    void ToggleSingle(int index) override { calls.push_back("toggle " + std::to_string(index)); }
    void RefreshAllWindows() override { calls.push_back("refresh"); }
    bool IsPlayerOpen() const override { return playerOpen; }
    // Leaves *out untouched and returns false while no player is open.
    bool GetShownGroup(FileGroupCopy* out) const override {
        if (!playerOpen)
            return false;
        *out = group;
        return true;
    }
    bool GetVideoSize(int, int* width, int* height) const override {
        // The channel argument is ignored and only the width is tested: a width of 0 stands for
        // "the engine gives no size", which turns margins off in picture placement.
        if (videoWidth <= 0)
            return false;
        *width = videoWidth;
        *height = videoHeight;
        return true;
    }
    void SetZoom(int channel, int x, int y, int percent) override {
        calls.push_back("zoom " + std::to_string(channel) + " " + std::to_string(x) + "," +
                        std::to_string(y) + " " + std::to_string(percent));
    }
    void SetOffsetStart(int channel, int pressed, int x, int y) override {
        calls.push_back("offset start " + std::to_string(channel) + " " + std::to_string(pressed) +
                        " " + std::to_string(x) + "," + std::to_string(y));
    }
    void SetOffsetEnd(int channel, int x, int y) override {
        calls.push_back("offset end " + std::to_string(channel) + " " + std::to_string(x) + "," +
                        std::to_string(y));
    }
    bool IsMirrored(int) const override { return mirrored; }
    bool IsAllMirrored() const override { return allMirrored; }
    void ToggleMirror(int channel) override {
        calls.push_back("mirror " + std::to_string(channel));
    }
    void MirrorAll() override { calls.push_back("mirror all"); }
    bool IsFullScreen() const override { return fullScreen; }
    void SwitchFullScreen() override { calls.push_back("full screen"); }
};

// The language table is a singleton, so every menu text read afterwards comes from this file until
// another SetFile call.
inline void UseEnglishTexts() {
    CLanguage::Instance()->SetFile(
        QString::fromStdString(testsupport::BinDir() + "language/english"));
}
