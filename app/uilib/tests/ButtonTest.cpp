// Image buttons, drawn offscreen from solid-colour pictures and read back from grab(): the
// picture and text colour of every state, the picture choice of SetImages, and the bitmap
// button's choice, grey and darker copies and colour key.
#include <gtest/gtest.h>
#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "BmpFile.h"
#include "ButtonSTEX.h"
#include "CxButton.h"
#include "CxTextButton.h"
#include "GlobalFont.h"
#include "PathManager.h"
#include "TestSupport.h"
#include "UiTestEvents.h"

namespace {

using testsupport::TempDir;

// One distinct colour per picture state, so a single pixel read tells which picture was drawn.
const QColor kNormal(200, 0, 0), kHover(0, 200, 0), kPressed(0, 0, 200), kDisabled(90, 90, 90);

// Writes a solid PNG of the given colour into the test's temporary folder and returns its path.
// Its 60 x 24 default is the size the buttons are expected to take on from it.
QString SolidPicture(const TempDir& dir, const char* name, QColor colour, QSize size = {60, 24}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QString::fromStdString(dir.file(name));
    image.save(path, "PNG");
    return path;
}

using uitest::Hover;
using uitest::Leave;

// Grabs the widget and reads one pixel with the alpha byte masked off, so colours compare as plain
// RGB.
QRgb At(QWidget* w, int x, int y) {
    return w->grab().toImage().pixel(x, y) & 0xFFFFFF;
}

// The same RGB-only value for an expected colour.
QRgb Rgb(QColor c) {
    return c.rgb() & 0xFFFFFF;
}

class CxButtonTest : public testing::Test {
protected:
    // The shared path manager is pointed at the build folder before anything else, so the theme's
    // default button pictures resolve there for the image tests.
    void SetUp() override {
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
        normal = SolidPicture(dir, "n.png", kNormal);
        hover = SolidPicture(dir, "h.png", kHover);
        pressed = SolidPicture(dir, "p.png", kPressed);
        disabled = SolidPicture(dir, "d.png", kDisabled);
    }
    TempDir dir;
    QString normal, hover, pressed, disabled;
};

// latched x hover x pressed x disabled: the picture and the text colour that show.
struct StateCase {
    // One flag per input. AllStates makes all 16 combinations of them.
    bool latched, hover, pressed, disabled;
};

// Makes a readable name such as "latched_hovered_disabled". It serves both as the printed
// parameter and as the test name.
std::string StateText(const StateCase& c) {
    return std::string(c.latched ? "latched" : "plain") + (c.hover ? "_hovered" : "") +
           (c.pressed ? "_held" : "") + (c.disabled ? "_disabled" : "");
}

// gtest's PrintTo hook, so a failing case prints its name instead of raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << StateText(c);
}

std::string StateName(const testing::TestParamInfo<StateCase>& i) {
    return StateText(i.param);
}

class CxButtonState : public CxButtonTest, public testing::WithParamInterface<StateCase> {};

TEST_P(CxButtonState, ShowsThePictureAndTextColourOfItsState) {
    const StateCase& c = GetParam();
    CCxButton button;
    button.SetImages(normal, pressed, hover, disabled);
    ASSERT_EQ(button.size(), QSize(60, 24));
    button.SetText(QString(2, QChar(0x2588)));  // full blocks: solid text to read colours from
    button.SetTextPos(4, 4);
    // The check below expects yellow at state index 0, cyan at 3, and magenta at 1 and 2.
    button.SetTextColors(RGB(255, 255, 0), RGB(255, 0, 255), RGB(0, 255, 255));
    button.setEnabled(!c.disabled);
    if (c.hover)
        Hover(&button);
    button.setDown(c.pressed);
    button.SetLatched(c.latched);

    // A disabled button never hovers.
    const bool hovered = c.hover && !c.disabled;
    // The expected index: 0 normal, 1 hover, 2 pressed, 3 disabled. A latched button shows pressed
    // unless it is hovered and not held, so latched, hovered and held gives 2. An unlatched one
    // ranks pressed over hover over disabled, so a held disabled button still shows 2.
    int index;
    if (c.latched)
        index = (!c.pressed && hovered) ? 1 : 2;
    else
        index = c.pressed ? 2 : hovered ? 1 : c.disabled ? 3 : 0;
    EXPECT_EQ(button.StateIndex(), index);

    const QColor pictures[4] = {kNormal, kHover, kPressed, kDisabled};
    const QImage shot = button.grab().toImage();
    // Read near the lower right corner, away from the text that starts at (4, 4), so only the
    // picture shows there.
    EXPECT_EQ(shot.pixel(50, 20) & 0xFFFFFF, Rgb(pictures[index])) << "picture";
    const QRgb text = index == 0   ? qRgb(255, 255, 0)
                      : index == 3 ? qRgb(0, 255, 255)
                                   : qRgb(255, 0, 255);
    // The text's vertical middle: the text position 4, less one, plus half the normal font's
    // height. For example, a 16 px font gives y 11, and x 6 lies inside the first full block.
    const int textMiddle =
        4 - 1 + QFontMetrics(CGlobalFont::Instance().GetNormalFont()).height() / 2;
    EXPECT_EQ(shot.pixel(6, textMiddle) & 0xFFFFFF, text & 0xFFFFFF) << "text";
}

std::vector<StateCase> AllStates() {
    std::vector<StateCase> all;
    // Bits 8, 4, 2 and 1 of i give latched, hover, pressed and disabled. For example, i = 10 is
    // latched and held, neither hovered nor disabled.
    for (int i = 0; i < 16; ++i)
        all.push_back({bool(i & 8), bool(i & 4), bool(i & 2), bool(i & 1)});
    return all;
}

// StateName gives each of the 16 cases its own test name.
INSTANTIATE_TEST_SUITE_P(States, CxButtonState, testing::ValuesIn(AllStates()), StateName);

// SetImages with no, one, two or four paths: the pictures each state takes.
struct ImagesCase {
    const char* name;
    int given;           // 0, 1 (normal), 2 (normal, pressed), 4
    bool defaultSkin;    // the theme's btn_bk pictures
    QColor expected[4];  // with pictures of our own
};

void PrintTo(const ImagesCase& c, std::ostream* os) {
    *os << c.name;
}

class CxButtonImages : public CxButtonTest, public testing::WithParamInterface<ImagesCase> {};

// Both failing and passing cases read state images straight from Image(i), independent of how the
// button itself paints.
TEST_P(CxButtonImages, StatesTakeTheirPictures) {
    const ImagesCase& c = GetParam();
    CCxButton button;
    // Paths beyond the count given are passed as empty strings.
    button.SetImages(c.given >= 1 ? normal : QString(), c.given >= 2 ? pressed : QString(),
                     c.given >= 4 ? hover : QString(), c.given >= 4 ? disabled : QString());
    // With fewer than two pictures the button falls back to the theme's btn_bk pictures. Its size
    // and first image come from btn_bk.jpg. The four states are compared at the middle pixel with
    // the normal, over, over and unenable pictures.
    if (c.defaultSkin) {
        const QString theme = CPathManager::Instance().GetThemePath();
        const QImage skin(theme + "btn_bk.jpg");
        ASSERT_FALSE(skin.isNull());
        EXPECT_EQ(button.size(), skin.size());
        EXPECT_EQ(button.Image(0)->GetWidth(), uint32_t(skin.width()));
        const QImage over(theme + "btn_bk_over.jpg"), off(theme + "btn_bk_unenable.jpg");
        const QPoint middle(skin.width() / 2, skin.height() / 2);
        const QRgb expected[4] = {skin.pixel(middle), over.pixel(middle), over.pixel(middle),
                                  off.pixel(middle)};
        for (int i = 0; i < 4; ++i) {
            // Each state image is drawn into a picture of the skin's size and compared at the same
            // middle point as the theme file.
            QImage drawn(skin.size(), QImage::Format_RGB32);
            QPainter p(&drawn);
            const_cast<CImgBase*>(button.Image(i))->DrawInRect(&p, drawn.rect());
            p.end();
            EXPECT_EQ(drawn.pixel(middle), expected[i]) << "state " << i;
        }
        return;
    }
    // With two or four pictures of its own the button takes their 60 x 24 size. With two, hover
    // shows the pressed picture and disabled shows the normal one, as the case table lists.
    EXPECT_EQ(button.size(), QSize(60, 24));
    for (int i = 0; i < 4; ++i) {
        QImage drawn(60, 24, QImage::Format_RGB32);
        QPainter p(&drawn);
        const_cast<CImgBase*>(button.Image(i))->DrawInRect(&p, drawn.rect());
        p.end();
        EXPECT_EQ(drawn.pixel(30, 12) & 0xFFFFFF, Rgb(c.expected[i])) << "state " << i;
    }
}

// The two theme cases carry no expected colours, and each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Paths, CxButtonImages,
    testing::Values(ImagesCase{"none", 0, true, {}}, ImagesCase{"normal_only", 1, true, {}},
                    ImagesCase{
                        "normal_and_pressed", 2, false, {kNormal, kPressed, kPressed, kNormal}},
                    ImagesCase{"all_four", 4, false, {kNormal, kHover, kPressed, kDisabled}}),
    [](const testing::TestParamInfo<ImagesCase>& i) { return std::string(i.param.name); });

// A missing normal picture leaves the button without a picture. It keeps its given geometry, the
// parent's fill shows through, and the text still draws.
TEST_F(CxButtonTest, AMissingNormalPictureKeepsTheSizeAndTheText) {
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(10, 20, 30));
    parent.setPalette(pal);
    auto* button = new CCxButton(&parent);
    button->setGeometry(5, 5, 90, 30);
    // Only two paths, and the first names a file that does not exist.
    button->SetImages(QString::fromStdString(dir.file("missing.png")), pressed);
    EXPECT_EQ(button->geometry(), QRect(5, 5, 90, 30));
    EXPECT_FALSE(button->Image(0)->IsValid());
    button->SetText(QString(2, QChar(0x2588)));
    button->SetTextPos(4, 4);
    button->SetTextColors(RGB(255, 255, 0), 0);
    parent.resize(100, 40);
    const QImage shot = parent.grab().toImage();
    // (5 + 6, 5 + 8) lies inside the first text block. (5 + 80, 5 + 25) lies inside the 90 x 30
    // button but away from the text, where the parent's colour must show.
    EXPECT_EQ(shot.pixel(5 + 6, 5 + 8) & 0xFFFFFF, qRgb(255, 255, 0) & 0xFFFFFF) << "text shows";
    EXPECT_EQ(shot.pixel(5 + 80, 5 + 25) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF)
        << "the parent shows where no picture is";
}

// A blank text, a single space or an empty one, makes text() return the hover text. A real text
// replaces it, and after a null text GetText returns empty.
TEST_F(CxButtonTest, HoverTextTakesOverWhileActiveAndStandsInForABlankText) {
    CCxButton button;
    button.SetHoverText("hover");
    button.SetText(" ");
    EXPECT_EQ(button.text(), "hover") << "a single space shows the hover text";
    button.SetText("");
    EXPECT_EQ(button.text(), "hover");
    button.SetText("plain");
    EXPECT_EQ(button.text(), "plain");
    button.SetText(QString());
    EXPECT_EQ(button.GetText(), "");
}

// Counts the hover callbacks, so the test can see that repeated enter or leave events fire each
// only once.
class CountingButton : public CCxButton {
public:
    int enters = 0, leaves = 0;

protected:
    void OnHoverEnter() override { ++enters; }
    void OnHoverLeave() override { ++leaves; }
};

// Two hovers and two leaves fire one callback each. Disabling a hovered button ends the hover and
// fires a second leave. The hand cursor is there from construction.
TEST_F(CxButtonTest, HoverFollowsEnterAndLeaveWithAHandCursor) {
    CountingButton button;
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    Hover(&button);
    Hover(&button);
    EXPECT_TRUE(button.IsHovered());
    Leave(&button);
    Leave(&button);
    EXPECT_FALSE(button.IsHovered());
    EXPECT_EQ(button.enters, 1);
    EXPECT_EQ(button.leaves, 1);
    Hover(&button);
    button.setEnabled(false);
    EXPECT_FALSE(button.IsHovered()) << "disabling ends the hover";
    EXPECT_EQ(button.leaves, 2);
}

// CCxTextButton draws the text set with setText. A plain CCxButton draws only text given through
// SetText, so its pixel shows the normal picture instead.
TEST_F(CxButtonTest, TextButtonFallsBackToItsOwnText) {
    CCxTextButton button;
    button.SetImages(normal, pressed);
    button.setText(QString(2, QChar(0x2588)));
    button.SetTextPos(4, 4);
    button.SetTextColors(RGB(0, 255, 0), 0);
    EXPECT_EQ(At(&button, 6, 8), qRgb(0, 255, 0) & 0xFFFFFF);
    CCxButton plain;
    plain.SetImages(normal, pressed);
    plain.setText(QString(2, QChar(0x2588)));
    plain.SetTextPos(4, 4);
    plain.SetTextColors(RGB(0, 255, 0), 0);
    EXPECT_EQ(At(&plain, 6, 8), Rgb(kNormal)) << "a plain button draws only its stored text";
}

// Bitmap button: 20 x 10 solid bitmaps with black (the key) in their corners.
QImage KeyedBitmap(QColor colour) {
    // A 20 x 10 solid bitmap with black in its four corners; black is the key passed as 0 beside
    // each bitmap below.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(colour);
    for (QPoint p : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 9), QPoint(19, 9)})
        image.setPixel(p, qRgb(0, 0, 0));
    return image;
}

// The bitmap colours for over, out, down (pressed) and off (disabled).
const QColor kOver(0, 220, 0), kOut(220, 0, 0), kDown(0, 0, 220), kOff(220, 220, 0);

// Which bitmaps are given and which state is set, with the colour expected at the button's middle.
// fourth is the disabled bitmap, pressedBitmap the pressed one, and checkBox turns on checkable
// mode.
struct SteCase {
    const char* name;
    bool fourth, hover, pressed, disabled, selected, checkBox, pressedBitmap;
    QRgb expected;
};

void PrintTo(const SteCase& c, std::ostream* os) {
    *os << c.name;
}

class ButtonSTEXChoice : public testing::TestWithParam<SteCase> {};

TEST_P(ButtonSTEXChoice, DrawsTheBitmapOfItsState) {
    const SteCase& c = GetParam();
    CButtonSTEX button;
    button.resize(40, 22);
    button.setCheckable(c.checkBox);
    // Bitmap order: over, out, then the optional pressed and disabled bitmaps, each followed by
    // its key.
    button.SetBitmaps(KeyedBitmap(kOver), 0, KeyedBitmap(kOut), 0,
                      c.pressedBitmap ? KeyedBitmap(kDown) : QImage(), 0,
                      c.fourth ? KeyedBitmap(kOff) : QImage(), 0);
    button.setEnabled(!c.disabled);
    if (c.hover)
        Hover(&button);
    button.setDown(c.pressed);
    button.SetSelected(c.selected);
    // (20, 11) is the middle of the 40 x 22 button, inside the bitmap and away from its black
    // corners.
    EXPECT_EQ(At(&button, 20, 11), c.expected & 0xFFFFFF);
}

const QRgb kGreyOfOver = qRgb(129, 129, 129);  // 0.299 * 0 + 0.587 * 220 + 0.114 * 0

// Held and hovered takes the pressed bitmap, or the over one without it. Disabled takes its own
// bitmap, or a grey copy of the first. Selected acts as held even without the mouse. A checkable
// button shows the first bitmap although the mouse is out.
INSTANTIATE_TEST_SUITE_P(
    States, ButtonSTEXChoice,
    testing::Values(
        SteCase{"mouse_out", true, false, false, false, false, false, true, kOut.rgb()},
        SteCase{"mouse_over", true, true, false, false, false, false, true, kOver.rgb()},
        SteCase{"over_and_held", true, true, true, false, false, false, true, kDown.rgb()},
        SteCase{"over_and_held_without_pressed_bitmap", true, true, true, false, false, false,
                false, kOver.rgb()},
        SteCase{"disabled_with_its_bitmap", true, false, false, true, false, false, true,
                kOff.rgb()},
        SteCase{"disabled_gets_the_grey_copy", false, false, false, true, false, false, true,
                kGreyOfOver},
        SteCase{"selected_overrides_the_state", true, false, false, false, true, false, true,
                kDown.rgb()},
        SteCase{"selected_without_pressed_bitmap", true, false, false, false, true, false, false,
                kOver.rgb()},
        SteCase{"check_box_takes_the_first", true, false, false, false, false, true, true,
                kOver.rgb()}),
    [](const testing::TestParamInfo<SteCase>& i) { return std::string(i.param.name); });

// kDarkerCopy and kGreyCopy stand in the second bitmap's place and derive it from the first. The
// mouse is out, so that second bitmap shows. The darker copy of (0, 220, 0) reads (0, 165, 0), and
// the grey copy reads the weighted grey 129.
TEST(ButtonSTEX, CopiesOfTheFirstBitmapForTheSecond) {
    CButtonSTEX darker;
    darker.resize(40, 22);
    darker.SetBitmaps(KeyedBitmap(kOver), 0, CButtonSTEX::kDarkerCopy);
    EXPECT_EQ(At(&darker, 20, 11), qRgb(0, 165, 0) & 0xFFFFFF);
    CButtonSTEX grey;
    grey.resize(40, 22);
    grey.SetBitmaps(KeyedBitmap(kOver), 0, CButtonSTEX::kGreyCopy);
    EXPECT_EQ(At(&grey, 20, 11), kGreyOfOver & 0xFFFFFF);
}

// A key pixel shows the button's out-background colour. After DrawTransparent(true) it shows the
// parent instead, as does the button's area around the bitmap at parent (12, 6). Non-key pixels
// keep the out colour either way.
TEST(ButtonSTEX, BlackShowsWhatLiesBehind) {
    QWidget parent;
    parent.resize(60, 30);
    parent.setAutoFillBackground(true);
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(255, 0, 255));
    parent.setPalette(pal);
    auto* button = new CButtonSTEX(&parent);
    button->setGeometry(10, 4, 40, 22);  // the bitmap lies at (20, 10) of the parent
    button->SetBitmaps(KeyedBitmap(kOver), 0, KeyedBitmap(kOut), 0);
    button->SetColor(CButtonSTEX::kColorBkOut, RGB(0, 255, 255));
    QImage shot = parent.grab().toImage();
    EXPECT_EQ(shot.pixel(20, 10) & 0xFFFFFF, qRgb(0, 255, 255) & 0xFFFFFF)
        << "the button's own background behind a key pixel";
    EXPECT_EQ(shot.pixel(21, 10) & 0xFFFFFF, Rgb(kOut));
    button->DrawTransparent(true);
    shot = parent.grab().toImage();
    EXPECT_EQ(shot.pixel(20, 10) & 0xFFFFFF, qRgb(255, 0, 255) & 0xFFFFFF) << "the parent";
    EXPECT_EQ(shot.pixel(12, 6) & 0xFFFFFF, qRgb(255, 0, 255) & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(21, 10) & 0xFFFFFF, Rgb(kOut));
}

// With pressed style 1, the held button's ten bitmap rows lie at y 8 to 17, with the white
// in-background at rows 7 and 18.
TEST(ButtonSTEX, PressedOffsetMovesTheBitmapDown) {
    CButtonSTEX button;
    button.resize(40, 22);
    button.SetBitmaps(KeyedBitmap(kOver), 0, KeyedBitmap(kOut), 0, KeyedBitmap(kDown), 0);
    button.SetColor(CButtonSTEX::kColorBkIn, RGB(255, 255, 255));
    button.SetPressedStyle(1);
    Hover(&button);
    button.setDown(true);
    const QImage shot = button.grab().toImage();
    EXPECT_EQ(shot.pixel(20, 7) & 0xFFFFFF, 0xFFFFFFu) << "the bitmap's first row is lower";
    EXPECT_EQ(shot.pixel(20, 8) & 0xFFFFFF, Rgb(kDown));
    EXPECT_EQ(shot.pixel(20, 17) & 0xFFFFFF, Rgb(kDown));
    EXPECT_EQ(shot.pixel(20, 18) & 0xFFFFFF, 0xFFFFFFu);
}

// A flat button tracks the mouse, as the first hover shows. After SetFlat(false), a hover no
// longer sets IsMouseOver.
TEST(ButtonSTEX, OnlyFlatButtonsTrackTheMouse) {
    CButtonSTEX button;
    Hover(&button);
    EXPECT_TRUE(button.IsMouseOver());
    Leave(&button);
    EXPECT_FALSE(button.IsMouseOver());
    button.SetFlat(false);
    Hover(&button);
    EXPECT_FALSE(button.IsMouseOver());
}

// SetBitmapFiles loads BMP files only. The PNG and the missing file leave their entries empty,
// while entry 4 holds a grey copy because no fourth file was given. The out state then falls back
// to entry 0.
TEST(ButtonSTEX, BitmapFilesAreReadAsBmpOnly) {
    TempDir dir;
    const QImage over = KeyedBitmap(kOver).convertToFormat(QImage::Format_BGR888);
    std::vector<uint8_t> packed;
    // Packs the rows as 3-byte BGR without padding, top row first, matching the kTopDown passed to
    // WriteBmpFile.
    for (int y = 0; y < over.height(); ++y)
        packed.insert(packed.end(), over.constScanLine(y),
                      over.constScanLine(y) + over.width() * 3);
    ASSERT_EQ(WriteBmpFile(dir.file("over.bmp"), packed.data(), 20, 10, BmpRows::kTopDown),
              FileReplace::kWritten);
    KeyedBitmap(kOut).save(QString::fromStdString(dir.file("out.png")), "PNG");
    CButtonSTEX button;
    button.resize(40, 22);
    const auto path = [&](const char* n) { return QString::fromStdString(dir.file(n)); };
    EXPECT_EQ(button.SetBitmapFiles(path("over.bmp"), path("out.png"), path("missing.bmp"), ""), 0);
    EXPECT_TRUE(button.HasBitmap(0));
    EXPECT_FALSE(button.HasBitmap(1)) << "a PNG is no bitmap file";
    EXPECT_FALSE(button.HasBitmap(2));
    EXPECT_TRUE(button.HasBitmap(4)) << "grey copy without a fourth bitmap";
    EXPECT_EQ(At(&button, 20, 11), Rgb(kOver)) << "mouse out without entry 1 shows entry 0";
    EXPECT_EQ(At(&button, 10, 6),
              ColorRefToQColor(button.GetColor(CButtonSTEX::kColorBkOut)).rgb() & 0xFFFFFF)
        << "the black corner shows the background";

    CButtonSTEX none;
    // An empty first path leaves all five entries empty, and the call still returns 0.
    EXPECT_EQ(none.SetBitmapFiles("", path("a.bmp"), path("b.bmp"), path("c.bmp")), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(none.HasBitmap(i));
}

// SetTextEx with a null text takes over the button's own caption and clears text(). A given text
// replaces it, and the two colours become the out and in foreground colours.
TEST(ButtonSTEX, CustomTextReplacesTheOwnText) {
    CButtonSTEX button;
    button.setText("caption");
    button.SetTextEx(QString(), true, true, 0, 0, 0, 0, RGB(0, 0, 0), RGB(1, 1, 1));
    EXPECT_EQ(button.GetTextEx(), "caption");
    EXPECT_TRUE(button.text().isEmpty());
    button.SetTextEx("0-2", true, true, 0, 0, 0, 0, RGB(10, 20, 30), RGB(40, 50, 60));
    EXPECT_EQ(button.GetTextEx(), "0-2");
    EXPECT_EQ(button.GetColor(CButtonSTEX::kColorFgOut), RGB(10, 20, 30));
    EXPECT_EQ(button.GetColor(CButtonSTEX::kColorFgIn), RGB(40, 50, 60));
}

// SetCheck does nothing until the button is checkable. After that, 2 reads back as 1 and 7 as 0,
// and a click sets the check to 1 again.
TEST(ButtonSTEX, CheckBoxModeKeepsItsCheck) {
    CButtonSTEX button;
    button.SetCheck(1);
    EXPECT_EQ(button.GetCheck(), 0) << "only in check-box mode";
    button.setCheckable(true);
    button.SetCheck(2);
    EXPECT_EQ(button.GetCheck(), 1);
    button.SetCheck(7);
    EXPECT_EQ(button.GetCheck(), 0);
    button.click();
    EXPECT_EQ(button.GetCheck(), 1);
}

}  // namespace
