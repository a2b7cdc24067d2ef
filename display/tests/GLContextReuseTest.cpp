// OpenGL contexts that released displayers leave for the next ones: reused on the same
// display with the same pictures as a fresh context, dropped when their server stops.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "D3DDisplayer.h"
#include "GLPresenter.h"
#include "TestPicture.h"
#include "TestWindow.h"

extern char** environ;

namespace {

// One picture with a text, drawn by a displayer of its own that goes afterwards.
struct Scene {
    const char* name;
    int width;
    int height;
    const char* text;
};

std::vector<uint32_t> DrawScene(const Scene& scene, TestWindow& window) {
    TestPicture pic(scene.width, scene.height);
    pic.Pattern();
    D3DDisplayer d;
    d.Init(window.Id(), 0, 0);
    d.Init(0, scene.width, scene.height);
    d.SetOSDText(0, scene.text, 8, 8, 0, 0x0000FFFF);
    if (d.DrawYUV(pic.y.data(), pic.strideY, pic.u.data(), pic.strideUV, pic.v.data(),
                  pic.strideUV) != 0)
        return {};
    return window.Capture();
}

// An X server of the test's own, so that it can be stopped while a context of it is kept.
class PrivateXServer {
public:
    ~PrivateXServer() { Stop(); }

    // Starts Xvfb on `number`, or on a free display it picks when -1; false when it does not
    // come up.
    bool Start(int number = -1) {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb"};
        if (number >= 0)
            args.push_back(":" + std::to_string(number));
        for (const char* a : {"-displayfd", fd.c_str(), "-screen", "0", "320x240x24", "-nolisten",
                              "tcp", "-noreset", "+extension", "GLX"})
            args.emplace_back(a);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            m_pid = -1;
            close(fds[0]);
            return false;
        }
        // The server writes its display number once it takes connections.
        std::string written;
        pollfd p{fds[0], POLLIN, 0};
        char buffer[16];
        while (written.find('\n') == std::string::npos && poll(&p, 1, 60000) > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            written.append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (written.find('\n') == std::string::npos) {
            Stop();
            return false;
        }
        m_number = std::stoi(written);
        return true;
    }

    // Starts on a display number well above those the other tests' servers take (they pick the
    // lowest free one), so that the number is still free when the server starts again on it.
    bool StartOnAHighNumber() {
        const int first = 600 + static_cast<int>(getpid() % 300);
        for (int i = 0; i < 40; ++i) {
            if (Start(first + i))
                return true;
        }
        return false;
    }

    // Stops the server and starts a new one on the same display number.
    bool Restart() {
        const int number = m_number;
        Stop();
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (Start(number))
                return true;
            usleep(100 * 1000);  // the old server's lock and socket may still be going
        }
        return false;
    }

    void Stop() {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    int Number() const { return m_number; }
    std::string Name() const { return ":" + std::to_string(m_number); }

private:
    pid_t m_pid = -1;
    int m_number = -1;
};

// Points $DISPLAY elsewhere for the life of the object.
class DisplayVariable {
public:
    explicit DisplayVariable(const std::string& name) {
        const char* old = std::getenv("DISPLAY");
        m_old = old ? old : "";
        setenv("DISPLAY", name.c_str(), 1);
    }
    ~DisplayVariable() { setenv("DISPLAY", m_old.c_str(), 1); }

private:
    std::string m_old;
};

}  // namespace

TEST(GLContextReuse, ReusedContextsDrawWhatAFreshContextDraws) {
    // Sizes and texts change from scene to scene, so that a picture or text left in the
    // kept context would show.
    const Scene scenes[] = {{"first", 320, 240, "0123 AB"},
                            {"smaller picture, longer text", 160, 120, "WWWW WWWW WWWW"},
                            {"first again", 320, 240, "0123 AB"},
                            {"larger picture, no text", 352, 288, ""}};
    TestWindow window(320, 240);
    ASSERT_TRUE(window.Ok());
    std::vector<std::vector<uint32_t>> fresh;
    for (const Scene& scene : scenes) {
        CGLPresenter::DropKept();
        fresh.push_back(DrawScene(scene, window));
        ASSERT_FALSE(fresh.back().empty()) << scene.name;
        EXPECT_EQ(CGLPresenter::KeptForTesting(), 1) << scene.name;
    }
    CGLPresenter::DropKept();
    EXPECT_EQ(CGLPresenter::KeptForTesting(), 0);

    DrawScene(scenes[0], window);
    const int made = CGLPresenter::ContextsMadeForTesting();
    for (size_t i = 0; i < std::size(scenes); ++i) {
        const std::vector<uint32_t> reused = DrawScene(scenes[i], window);
        EXPECT_TRUE(reused == fresh[i]) << scenes[i].name;
    }
    EXPECT_EQ(CGLPresenter::ContextsMadeForTesting(), made);
    EXPECT_EQ(CGLPresenter::KeptForTesting(), 1);
}

TEST(GLContextReuse, NoMoreThanTheMostWindowsPlayedAreKept) {
    CGLPresenter::DropKept();
    TestWindow window(64, 64);
    ASSERT_TRUE(window.Ok());
    TestPicture pic(64, 64);
    pic.Fill(235, 128, 128);
    constexpr int kOpen = static_cast<int>(CGLPresenter::kMaxKept) + 2;
    {
        std::vector<std::unique_ptr<D3DDisplayer>> displayers;
        for (int i = 0; i < kOpen; ++i) {
            displayers.push_back(std::make_unique<D3DDisplayer>());
            D3DDisplayer& d = *displayers.back();
            d.Init(window.Id(), 0, 0);
            d.Init(0, 64, 64);
            ASSERT_EQ(d.DrawYUV(pic.y.data(), pic.strideY, pic.u.data(), pic.strideUV, pic.v.data(),
                                pic.strideUV),
                      0);
        }
    }
    EXPECT_EQ(CGLPresenter::KeptForTesting(), static_cast<int>(CGLPresenter::kMaxKept));
    CGLPresenter::DropKept();
    EXPECT_EQ(CGLPresenter::KeptForTesting(), 0);
}

TEST(GLContextReuse, ContextsOfAStoppedServerAreDropped) {
    PrivateXServer server;
    ASSERT_TRUE(server.StartOnAHighNumber());
    DisplayVariable display(server.Name());
    const Scene scene{"white", 64, 48, "A"};
    {
        TestWindow window(64, 48);
        ASSERT_TRUE(window.Ok());
        ASSERT_FALSE(DrawScene(scene, window).empty());
    }
    ASSERT_EQ(CGLPresenter::KeptForTesting(), 1);

    // The same display name, a new server: the kept connection is dead and must not be used
    // (Xlib would end the process at its first request).
    ASSERT_TRUE(server.Restart());
    const int made = CGLPresenter::ContextsMadeForTesting();
    {
        TestWindow window(64, 48);
        ASSERT_TRUE(window.Ok());
        EXPECT_FALSE(DrawScene(scene, window).empty());
    }
    EXPECT_EQ(CGLPresenter::ContextsMadeForTesting(), made + 1);
    EXPECT_EQ(CGLPresenter::KeptForTesting(), 1);
    CGLPresenter::DropKept();
    EXPECT_EQ(CGLPresenter::KeptForTesting(), 0);
}
