/*
 * Tests the seek bar widget CStaticProgress: its range and position rules, the mapping from a
 * pixel to a position, mouse drags that post press, drag and seek messages, and painting from
 * bitmap files. ManualProgress replaces the drag timer with a flag so that a test can fire OnTimer
 * by hand, and Posted receives the bar's messages through a CMessageReceiver and turns them into
 * short strings such as "seek 50". A drag runs as a press, then timer ticks that post the position
 * when it has changed, then a single seek when the drag ends; after that, further ticks and
 * releases post nothing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PrivateMessages.h"
#include "StaticProgress.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// A bar whose drag timer the test fires by hand.
class ManualProgress : public CStaticProgress {
public:
    using CStaticProgress::CStaticProgress;
    bool TimerRunning() const { return m_running; }

protected:
    // Instead of starting a real timer, checks that the bar asks for its drag timer at the
    // expected interval and records that the timer is running.
    void SetTimer(int id, int intervalMs) override {
        EXPECT_EQ(id, kDragTimer);
        EXPECT_EQ(intervalMs, kDragIntervalMs);
        m_running = true;
    }
    // Stopping clears the flag, which lets the tests check that every way a drag ends also stops
    // the timer.
    void KillTimer(int) override { m_running = false; }

private:
    bool m_running = false;
};

// What the bar posted, as "press 0", "drag 50", "seek 50", each checked for the bar's id.
class Posted {
public:
    Posted()
        : m_receiver([this](CMessageEvent& m) {
              // Every message must carry the bar's id 507 in wParam; lParam holds the position, or
              // 0 for a press.
              EXPECT_EQ(m.WParam(), 507u);
              const char* name = m.Message() == WM_PROGRESS_PRESS  ? "press"
                                 : m.Message() == WM_PROGRESS_DRAG ? "drag"
                                 : m.Message() == WM_PROGRESS_SEEK ? "seek"
                                                                   : "other";
              m_seen.push_back(std::string(name) + " " + std::to_string(m.LParam()));
          }) {}
    uintptr_t Id() const { return m_receiver.Id(); }
    std::vector<std::string> Take() {
        // The bar posts its messages rather than sending them, so they reach the receiver only
        // here; Take then hands over the list and leaves it empty.
        QCoreApplication::sendPostedEvents(&m_receiver);
        std::vector<std::string> seen;
        seen.swap(m_seen);
        return seen;
    }

private:
    std::vector<std::string> m_seen;
    // Declared after m_seen, so it is destroyed first and no delivered message can reach a
    // destroyed list.
    CMessageReceiver m_receiver;
};

using Strings = std::vector<std::string>;

struct RangeCase {
    const char* name;
    int a, b;
    int min, max;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressRange : public ::testing::TestWithParam<RangeCase> {};

// Equal bounds fall back to the range 1..100, reversed bounds are swapped, and the position is
// kept within the new range.
TEST_P(ProgressRange, TakesTheSmallerValueAsMinimum) {
    const RangeCase& c = GetParam();
    CStaticProgress bar;
    bar.SetRange(c.a, c.b);
    int min = -1, max = -1;
    bar.GetRange(&min, &max);
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(max, c.max);
    EXPECT_GE(bar.GetPos(), min);
    EXPECT_LE(bar.GetPos(), max);
}

INSTANTIATE_TEST_SUITE_P(Ranges, ProgressRange,
                         ::testing::Values(RangeCase{"equal_gives_default", 5, 5, 1, 100},
                                           RangeCase{"reversed", 200, 10, 10, 200},
                                           RangeCase{"from_zero", 0, 100, 0, 100},
                                           RangeCase{"negative", 50, -50, -50, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressPosition, OutsideTheRangeIsRefused) {
    CStaticProgress bar;
    bar.SetRange(0, 100);
    EXPECT_EQ(bar.SetPos(40), 1);
    // A position outside min..max returns 0 and keeps the old position; the bounds themselves are
    // accepted.
    EXPECT_EQ(bar.SetPos(101), 0);
    EXPECT_EQ(bar.SetPos(-1), 0);
    EXPECT_EQ(bar.GetPos(), 40);
    EXPECT_EQ(bar.SetPos(100), 1);
    EXPECT_EQ(bar.SetPos(0), 1);
}

struct PointCase {
    const char* name;
    int min, max;
    int x;
    int position;
};

void PrintTo(const PointCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressPoint : public ::testing::TestWithParam<PointCase> {};

// A 200-pixel bar: left of it is the minimum, right of it the maximum.
TEST_P(ProgressPoint, GivesThePositionOfAPoint) {
    const PointCase& c = GetParam();
    CStaticProgress bar;
    bar.resize(200, 7);
    bar.SetRange(c.min, c.max);
    // PositionAt scales x over the 200-pixel width and clamps it: x 100 in the range 10..200 gives
    // 10+190*100/200 = 105, x 199 in 0..100 gives 99.5 truncated to 99, and points left or right
    // of the bar give min or max.
    EXPECT_EQ(bar.PositionAt(c.x), c.position);
}

INSTANTIATE_TEST_SUITE_P(Points, ProgressPoint,
                         ::testing::Values(PointCase{"left_of_the_bar", 0, 100, -30, 0},
                                           PointCase{"left_edge", 0, 100, 0, 0},
                                           PointCase{"middle", 0, 100, 100, 50},
                                           PointCase{"truncated", 0, 100, 199, 99},
                                           PointCase{"right_edge", 0, 100, 200, 100},
                                           PointCase{"right_of_the_bar", 0, 100, 900, 100},
                                           PointCase{"offset_range", 10, 200, 100, 105},
                                           PointCase{"offset_left", 10, 200, -5, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

class ProgressDrag : public ::testing::Test {
protected:
    void SetUp() override {
        m_bar.resize(200, 7);
        m_bar.SetRange(0, 100);
        // Messages go to the Posted receiver by its id; the bar is shown so that the mouse events
        // and the hide case below act on a visible widget.
        m_bar.SetNotifyWnd(m_posted.Id());
        m_bar.show();
    }
    void Press(int x) { QTest::mousePress(&m_bar, Qt::LeftButton, {}, QPoint(x, 3)); }
    void Move(int x) { QTest::mouseMove(&m_bar, QPoint(x, 3)); }
    void Release(int x) { QTest::mouseRelease(&m_bar, Qt::LeftButton, {}, QPoint(x, 3)); }

    // 507 is the bar's id, which every posted message must carry.
    ManualProgress m_bar{507};
    Posted m_posted;
};

TEST_F(ProgressDrag, PressDragsAndReleaseSeeksOnce) {
    // A press at x 50 of 200 jumps the position to 25, starts the timer and posts a press with 0,
    // not the position.
    Press(50);
    EXPECT_TRUE(m_bar.IsDragging());
    EXPECT_TRUE(m_bar.TimerRunning());
    EXPECT_EQ(m_bar.GetPos(), 25);
    EXPECT_EQ(m_posted.Take(), Strings{"press 0"});

    // Held still: no drag notification after the first position.
    for (int i = 0; i < 10; ++i)
        m_bar.OnTimer(CStaticProgress::kDragTimer);
    EXPECT_EQ(m_posted.Take(), Strings{});

    // Moves update the position at once, but only the next tick posts it, and only once until it
    // changes again: 120 of 200 is 60.
    Move(100);
    Move(120);
    EXPECT_EQ(m_bar.GetPos(), 60);
    m_bar.OnTimer(CStaticProgress::kDragTimer);
    m_bar.OnTimer(CStaticProgress::kDragTimer);
    EXPECT_EQ(m_posted.Take(), Strings{"drag 60"});

    // The seek carries the position of the last move, 150 giving 75; the release at 160 does not
    // change it, and later ticks and a second release post nothing.
    Move(150);
    Release(160);
    EXPECT_FALSE(m_bar.IsDragging());
    EXPECT_FALSE(m_bar.TimerRunning());
    EXPECT_EQ(m_posted.Take(), Strings{"seek 75"});
    m_bar.OnTimer(CStaticProgress::kDragTimer);
    Release(160);
    EXPECT_EQ(m_posted.Take(), Strings{});
}

// Every way a drag can end sends one seek, and only one.
struct EndCase {
    const char* name;
    // Ends the drag that the test started; other is a second shown widget that can take the mouse
    // grab.
    std::function<void(ManualProgress&, QWidget& other)> end;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressDragEnd : public ProgressDrag, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ProgressDragEnd, SendsOneSeek) {
    QWidget other;
    other.show();
    Press(40);
    Move(90);
    GetParam().end(m_bar, other);
    EXPECT_FALSE(m_bar.IsDragging());
    // A press at 40 and a move to 90 give 45, so every ending posts the press and exactly one seek
    // at 45, with no drag in between.
    EXPECT_EQ(m_posted.Take(), (Strings{"press 0", "seek 45"}));
    // Whatever follows sends nothing more.
    m_bar.OnTimer(CStaticProgress::kDragTimer);
    // Hiding, disabling and a stray release after the drag has ended must not post anything more.
    m_bar.hide();
    m_bar.setEnabled(false);
    Release(90);
    EXPECT_EQ(m_posted.Take(), Strings{});
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ProgressDragEnd,
    ::testing::Values(EndCase{"release",
                              [](ManualProgress& bar, QWidget&) {
                                  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(90, 3));
                              }},
                      EndCase{"lost_grab",
                              [](ManualProgress& bar, QWidget& other) {
                                  // Another widget takes the grab; the next tick ends the drag
                                  // with a seek instead of posting a drag.
                                  other.grabMouse();
                                  bar.OnTimer(CStaticProgress::kDragTimer);
                                  other.releaseMouse();
                              }},
                      EndCase{"hidden", [](ManualProgress& bar, QWidget&) { bar.hide(); }},
                      EndCase{"disabled",
                              [](ManualProgress& bar, QWidget&) { bar.setEnabled(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgressDrag, ALeaveDoesNotEndTheDrag) {
    Press(40);
    // A leave event while the button is held does not end the drag, and the later move, tick and
    // release post as usual.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&m_bar, &leave);
    EXPECT_TRUE(m_bar.IsDragging());
    Move(100);
    m_bar.OnTimer(CStaticProgress::kDragTimer);
    Release(100);
    EXPECT_EQ(m_posted.Take(), (Strings{"press 0", "drag 50", "seek 50"}));
}

TEST_F(ProgressDrag, NoSeekWithoutAPressOnTheBar) {
    // Without a left press on the bar, moves, a release and a right-button click neither move the
    // bar nor post anything.
    m_bar.SetPos(30);
    Move(150);
    Release(150);
    QTest::mousePress(&m_bar, Qt::RightButton, {}, QPoint(150, 3));
    QTest::mouseRelease(&m_bar, Qt::RightButton, {}, QPoint(150, 3));
    EXPECT_EQ(m_bar.GetPos(), 30);
    EXPECT_EQ(m_posted.Take(), Strings{});
}

TEST_F(ProgressDrag, WithoutANotifyReceiverTheBarStillMoves) {
    // Id 0 means there is no receiver: the drag still moves the bar to the last move, 180 giving
    // 90, but nothing is posted.
    m_bar.SetNotifyWnd(0);
    Press(20);
    Move(180);
    Release(180);
    EXPECT_EQ(m_bar.GetPos(), 90);
    EXPECT_EQ(m_posted.Take(), Strings{});
}

// The real timer sends the drag notifications while the button is held.
TEST(ProgressTimer, SendsDragsEveryHundredMilliseconds) {
    Posted posted;
    CStaticProgress bar(507);
    bar.resize(200, 7);
    bar.SetRange(0, 100);
    bar.SetNotifyWnd(posted.Id());
    bar.show();
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(20, 3));
    QTest::mouseMove(&bar, QPoint(160, 3));
    Strings seen;
    // Waits up to 5 s for the real timer to post the press and one drag; calling Take inside the
    // condition delivers the posted messages.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const std::string& s : posted.Take())
                seen.push_back(s);
            return seen.size() >= 2;
        }(),
        5000);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(160, 3));
    for (const std::string& s : posted.Take())
        seen.push_back(s);
    // The real timer posts one drag at 160 of 200 = 80, and the release seeks to the same 80.
    EXPECT_EQ(seen, (Strings{"press 0", "drag 80", "seek 80"}));
}

// Pictures: a grey track, a blue played part and a red 6 x 5 thumb.
class ProgressPaint : public ::testing::Test {
protected:
    void SetUp() override {
        Write("track.bmp", 50, 7, Qt::gray);
        Write("played.bmp", 50, 7, Qt::blue);
        Write("thumb.bmp", 6, 5, Qt::red);
        m_bar.resize(120, 7);
        m_bar.SetRange(0, 100);
        m_bar.SetBitmaps(Path("track.bmp"), Path("played.bmp"));
        m_bar.SetThumbBitmap(Path("thumb.bmp"));
    }
    void Write(const char* name, int w, int h, Qt::GlobalColor colour) {
        // RGB888 images saved as BMP keep their exact colours, so Row can match pixels by
        // equality.
        QImage image(w, h, QImage::Format_RGB888);
        image.fill(colour);
        ASSERT_TRUE(image.save(Path(name), "BMP"));
    }
    QString Path(const char* name) const { return QString::fromStdString(m_dir.file(name)); }
    // The columns of row 3 in each colour: "g" grey, "b" blue, "r" red, "?" other.
    std::string Row() {
        // grab renders the widget into a pixmap, so the colours can be read back from its image.
        const QImage image = m_bar.grab().toImage();
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, 3);
            row += c == QColor(Qt::red)    ? 'r'
                   : c == QColor(Qt::blue) ? 'b'
                   : c == QColor(Qt::gray) ? 'g'
                                           : '?';
        }
        return row;
    }

    TempDir m_dir;
    CStaticProgress m_bar;
};

TEST_F(ProgressPaint, TheThumbStaysInsideTheBarAtBothEnds) {
    m_bar.SetPos(0);
    // The 6-pixel thumb is kept inside the 120-pixel bar: at 0 it covers columns 0..5, at 100
    // columns 114..119, and at 50 its left edge is (120-6)*50/100 = 57, with the played colour to
    // its left and the track colour to its right.
    EXPECT_EQ(Row(), std::string(6, 'r') + std::string(114, 'g'));
    m_bar.SetPos(100);
    EXPECT_EQ(Row(), std::string(114, 'b') + std::string(6, 'r'));
    m_bar.SetPos(50);
    EXPECT_EQ(Row(), std::string(57, 'b') + std::string(6, 'r') + std::string(57, 'g'));
}

TEST_F(ProgressPaint, AMissingPictureDrawsNothing) {
    // A missing track file leaves no track drawn, so neither grey nor blue appears, while a
    // missing thumb keeps the thumb loaded before.
    m_bar.SetBitmaps(Path("none.bmp"), Path("played.bmp"));
    m_bar.SetThumbBitmap(Path("none.bmp"));  // keeps the red thumb
    m_bar.SetPos(0);
    const std::string row = Row();
    EXPECT_EQ(row.substr(0, 6), "rrrrrr");
    EXPECT_EQ(row.find_first_of("gb"), std::string::npos);
    // Sixty bytes that form no valid bitmap draw no track and no played part, even at position
    // 100.
    std::vector<uint8_t> damaged(60, 0x42);
    testsupport::WriteFileBytes(m_dir.file("damaged.bmp"), damaged);
    m_bar.SetBitmaps(Path("damaged.bmp"), Path("damaged.bmp"));
    m_bar.SetPos(100);
    EXPECT_EQ(Row().find_first_of("gb"), std::string::npos);
}

}  // namespace
