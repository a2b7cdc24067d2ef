/*
 * Checks CCxTressloButton by rendering it with grab() and reading pixels. The tests cover which of
 * its two pictures and which caption colour show for each mix of latched, pressed, hovered and
 * enabled, and whether hover follows enter and leave events. They also check that a click is
 * reported once, where a placed caption starts, that unreadable pictures draw nothing, and the
 * default caption colours. Each fixture test gets fresh pictures in a temporary directory and a
 * shown 60×30 button with control id 1115.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <string>

#include "CxTressloButton.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

// A dark red normal picture, a dark green active one, white and yellow captions.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pictures are saved as JPEG at quality 100, so the read-back colours are close but
        // not exact, which is why Near has a tolerance.
        Write("normal.jpg", QColor(128, 0, 0));
        Write("active.jpg", QColor(0, 128, 0));
        m_button.resize(60, 30);
        m_button.SetImages(Path("normal.jpg"), Path("active.jpg"));
        m_button.SetTextColors(RGB(255, 255, 255), RGB(255, 255, 0));
        // A large bold caption gives well over the 10 coloured pixels LookOf needs to name a text
        // colour.
        m_button.SetFontSize(22, 700);
        m_button.SetText(QStringLiteral("III"));
        m_button.show();
    }
    void Write(const char* name, const QColor& colour) {
        QImage image(30, 30, QImage::Format_RGB888);
        image.fill(colour);
        ASSERT_TRUE(image.save(Path(name), "JPG", 100));
    }
    QString Path(const char* name) const { return QString::fromStdString(m_dir.file(name)); }
    void Enter() {
        // Local, scene and global positions all lie at (5,5), inside the button; sendEvent
        // delivers the event synchronously, before the next line runs.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&m_button, &enter);
    }
    void Leave() {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&m_button, &leave);
    }

    TempDir m_dir;
    CCxTressloButton m_button{nullptr, 1115};
};

// Each channel may differ by up to 23, which absorbs JPEG colour shift and the full-colour core of
// antialiased glyphs.
bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

// "red" or "green" for the picture at the corner; the caption's colour by its pixels.
struct Look {
    std::string picture;
    std::string text;
};

Look LookOf(CCxTressloButton& button) {
    const QImage image = button.grab().toImage();
    Look look;
    // Pixel (1,1) lies away from the centred caption, so it shows the picture alone.
    const QColor corner = image.pixelColor(1, 1);
    look.picture = Near(corner, QColor(128, 0, 0))   ? "red"
                   : Near(corner, QColor(0, 128, 0)) ? "green"
                                                     : "none";
    int white = 0, yellow = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            white += Near(c, Qt::white);
            // A pixel counts as yellow only when it is not also near white.
            yellow += Near(c, Qt::yellow) && !Near(c, Qt::white);
        }
    }
    // Both colours present, or too few pixels of either, give "?". For example 40 white and 0
    // yellow give "white".
    look.text = white > 10 && yellow == 0 ? "white" : yellow > 10 && white == 0 ? "yellow" : "?";
    return look;
}

struct StateCase {
    const char* name;
    bool latched, pressed, hovered, enabled;
    // The DrawState value each case expects: 0 for the normal look, 1 for the active look, 3 for
    // disabled; latched and disabled together expect 1, with the active picture.
    int state;
    const char* picture;
    const char* text;
};

// Failure output names the case instead of dumping its bytes.
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.name;
}

class ButtonState : public ButtonTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ButtonState, DrawsThePictureAndColourOfItsState) {
    const StateCase& c = GetParam();
    m_button.setEnabled(c.enabled);
    m_button.SetCheck(c.latched);
    // setDown holds the pressed look without a release, so no click is produced.
    m_button.setDown(c.pressed);
    if (c.hovered)
        Enter();
    EXPECT_EQ(m_button.DrawState(), c.state);
    const Look look = LookOf(m_button);
    EXPECT_EQ(look.picture, c.picture);
    EXPECT_EQ(look.text, c.text);
    // Hover comes from enter events alone, so the button must not grab the mouse to track it.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "hover never grabs the pointer";
}

INSTANTIATE_TEST_SUITE_P(
    States, ButtonState,
    ::testing::Values(
        StateCase{"normal", false, false, false, true, 0, "red", "white"},
        StateCase{"hovered", false, false, true, true, 1, "green", "yellow"},
        StateCase{"pressed", false, true, false, true, 1, "green", "yellow"},
        StateCase{"latched", true, false, false, true, 1, "green", "yellow"},
        StateCase{"disabled", false, false, false, false, 3, "red", "white"},
        StateCase{"disabled_under_the_mouse", false, false, true, false, 3, "red", "white"},
        StateCase{"latched_and_disabled", true, false, false, false, 1, "green", "yellow"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, HoverFollowsEnterAndLeave) {
    EXPECT_EQ(LookOf(m_button).picture, "red");
    Enter();
    EXPECT_TRUE(m_button.IsHovered());
    EXPECT_EQ(LookOf(m_button).picture, "green");
    Leave();
    EXPECT_FALSE(m_button.IsHovered());
    EXPECT_EQ(LookOf(m_button).picture, "red");
}

TEST_F(ButtonTest, AClickIsReportedOnce) {
    QSignalSpy clicked(&m_button, &QAbstractButton::clicked);
    // mouseClick sends a press and a release at the button's centre.
    QTest::mouseClick(&m_button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(m_button.GetDlgCtrlID(), 1115);
}

TEST_F(ButtonTest, TheCaptionStandsWhereItIsPlaced) {
    m_button.SetTextLeft(30);
    m_button.SetTextTop(0);
    const QImage image = m_button.grab().toImage();
    int leftmost = image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Near(image.pixelColor(x, y), Qt::white))
                leftmost = std::min(leftmost, x);
    // The 30..34 window allows for the first glyph's left side bearing.
    EXPECT_GE(leftmost, 30);
    EXPECT_LE(leftmost, 34);
}

TEST_F(ButtonTest, AMissingOrDamagedPictureDrawsNothing) {
    // Forty bytes that are not a decodable picture; none.jpg is never written at all.
    testsupport::WriteFileBytes(m_dir.file("damaged.jpg"), std::vector<uint8_t>(40, 0xFF));
    m_button.SetImages(Path("none.jpg"), Path("damaged.jpg"));
    EXPECT_EQ(LookOf(m_button).picture, "none");
    Enter();
    EXPECT_EQ(LookOf(m_button).picture, "none");
}

// Defaults: white and blue captions, centred.
TEST(ButtonDefaults, WhiteNormalAndBlueActiveCaptions) {
    CCxTressloButton button;
    // Indexes 0 and 3 default to white and 1 and 2 to blue, matching the normal and disabled looks
    // against the active one; a new button is unchecked.
    EXPECT_EQ(button.TextColor(0), RGB(255, 255, 255));
    EXPECT_EQ(button.TextColor(3), RGB(255, 255, 255));
    EXPECT_EQ(button.TextColor(1), RGB(0, 0, 255));
    EXPECT_EQ(button.TextColor(2), RGB(0, 0, 255));
    EXPECT_EQ(button.GetCheck(), 0);
}

}  // namespace
