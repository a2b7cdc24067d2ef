// The skin's folders and colours: the colour reader, the style defaults, missing files and keys,
// and finding pictures whose folder is open.
#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QPainter>

#include "PathManager.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFileText;

// One ParseColorValue case: its name, the text as read from the skin file, and the expected packed
// colour.
struct ColorCase {
    const char* name;
    const char* text;
    COLORREF expected;
};

void PrintTo(const ColorCase& c, std::ostream* os) {
    *os << c.name;
}

class ColorValue : public testing::TestWithParam<ColorCase> {};

TEST_P(ColorValue, ReadsAsTheSkinExpects) {
    EXPECT_EQ(ParseColorValue(GetParam().text), GetParam().expected) << GetParam().text;
}

// Each part is cut to an integer and keeps its low byte: 12.7 becomes 12, 300 becomes 44, -255
// becomes 1. Missing, empty or wordy parts and parts past the third give or add 0. A leading
// number counts, so "12abc" is 12. Values outside the int range become 0, which is why 2147483647
// keeps 255 but 2147483648 gives 0. 2.55e2 reads as 255 and 0.9 as 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ColorValue,
    testing::Values(
        ColorCase{"fractions_cut_and_300_keeps_its_low_byte", "12.7,300,5", RGB(12, 44, 5)},
        ColorCase{"flat_design_on", "1,0,0", 1},
        ColorCase{"blue_one_is_not_zero", "0,0,1", 0x010000},
        ColorCase{"one_part", "7", RGB(7, 0, 0)}, ColorCase{"two_parts", "1,2", RGB(1, 2, 0)},
        ColorCase{"empty", "", 0}, ColorCase{"empty_parts", ",,9", RGB(0, 0, 9)},
        ColorCase{"parts_after_the_third_ignored", "1,2,3,4", RGB(1, 2, 3)},
        ColorCase{"words_count_zero", "red,green,blue", 0},
        ColorCase{"number_then_word", "12abc, 34 ,x5", RGB(12, 34, 0)},
        ColorCase{"not_finite", "nan,inf,-inf", 0},
        ColorCase{"nan_beside_numbers", "10,NaN,30", RGB(10, 0, 30)},
        ColorCase{"beyond_the_integer_range", "1e10,-3e9,5", RGB(0, 0, 5)},
        ColorCase{"integer_range_edges", "2147483647,-2147483648,2147483648", RGB(255, 0, 0)},
        ColorCase{"negatives_keep_their_low_byte", "-1,-256,-255", RGB(255, 0, 1)},
        ColorCase{"signs_and_blanks", " +10, 20 ,\t30", RGB(10, 20, 30)},
        ColorCase{"exponents", "2.55e2,1e1,0.9", RGB(255, 10, 0)}),
    [](const testing::TestParamInfo<ColorCase>& i) { return std::string(i.param.name); });

// A data root with the given UIStyle.ini and color_config.ini (none when null).
class Skin {
public:
    // UIStyle.ini goes at the root when style is given. The folder Theme/<folder> is always made,
    // and color_config.ini goes inside it when colors is given. Root() is joined directly with
    // "Theme/", so the TempDir path must end with a separator.
    Skin(const char* style, const char* colors, const char* folder = "Default") {
        if (style)
            WriteFileText(dir.file("UIStyle.ini"), style);
        QDir().mkpath(Root() + "Theme/" + folder);
        if (colors)
            WriteFileText(dir.file(std::string("Theme/") + folder + "/color_config.ini"), colors);
    }
    QString Root() const { return QString::fromStdString(dir.path()); }
    TempDir dir;
};

// Style 2 differs from the others in three places: the first title colour, the popup base, and the
// list colours, which are 0 instead of white. Every other value is shared.
void ExpectDefaults(const CPathManager& m, bool style2) {
    EXPECT_EQ(m.m_dwRGBWndPopoTitle[0], style2 ? 0xE3B585u : 0xB4B4B4u);
    EXPECT_EQ(m.m_dwRGBWndPopoTitle[1], 0xFFFFFFu);
    EXPECT_EQ(m.m_dwRGBWndPopoTitle[2], 0x3C3C3Cu);
    EXPECT_EQ(m.m_dwRGBWndPopoBottom[0], 0xFFFFFFu);
    EXPECT_EQ(m.m_dwRGBWndPopoBottom[1], 0xB4B4B4u);
    EXPECT_EQ(m.m_nFlatDesign, 1);
    EXPECT_EQ(m.m_dwRGBDlgPopupBase, style2 ? 0x8B4C0Fu : 0x7F7F7Fu);
    EXPECT_EQ(m.m_dwRGBDlgPopupBaseBK, 0xFFFFFFu);
    EXPECT_EQ(m.m_dwRGBDlgPopupBaseCtrlBK, 0xFFFFFFu);
    const COLORREF list = style2 ? 0 : 0xFFFFFF;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m.m_dwRGBListItemBK[i], list);
        EXPECT_EQ(m.m_dwRGBListHeadCtrlBK[i], list);
        EXPECT_EQ(m.m_dwRGBListItemBKFocus[i], list);
    }
}

// An empty root must still give style 0 and the Default, Common and Logo folders under Theme.
TEST(PathManager, WithoutFilesStyleZeroAndItsDefaults) {
    TempDir dir;
    CPathManager m(QString::fromStdString(dir.path()));
    EXPECT_EQ(m.GetStyle(), 0);
    EXPECT_EQ(m.GetThemePath(), QString::fromStdString(dir.path()) + "Theme/Default/");
    EXPECT_EQ(m.GetCommonPath(), QString::fromStdString(dir.path()) + "Theme/Common/");
    EXPECT_EQ(m.GetLogoPath(), QString::fromStdString(dir.path()) + "Theme/Logo/");
    ExpectDefaults(m, false);
}

// The FOLDER key of [STYLE2] picks Theme/Blue. That folder sets m_dwRGBListItemBK[0], yet the
// defaults check expects 0, so style 2 must not read the list colours.
TEST(PathManager, StyleTwoTakesItsOwnDefaultsAndLeavesTheListColoursUnread) {
    Skin skin("[CONFIG]\nUI_STYLE=2\n[STYLE2]\nFOLDER=Blue\n",
              "[COLOR]\nm_dwRGBListItemBK[0]=1,2,3\n", "Blue");
    CPathManager m(skin.Root());
    EXPECT_EQ(m.GetStyle(), 2);
    EXPECT_EQ(m.GetThemePath(), skin.Root() + "Theme/Blue/");
    ExpectDefaults(m, true);
}

// With style 0 every key comes from Theme/Dark. GetTitleTextColor must return the third title
// colour, and "0,0,0" turns flat design off.
TEST(PathManager, StyleZeroReadsEveryKeyOfItsFolder) {
    Skin skin("[CONFIG]\nUI_STYLE=0\n[STYLE0]\nFOLDER=Dark\n",
              "[COLOR]\n"
              "m_dwRGBWndPopoTitle[0]=1,2,3\nm_dwRGBWndPopoTitle[1]=4,5,6\n"
              "m_dwRGBWndPopoTitle[2]=7,8,9\nm_dwRGBWndPopoBottom[0]=10,11,12\n"
              "m_dwRGBWndPopoBottom[1]=13,14,15\nm_nFlatDesign=0,0,0\n"
              "m_dwRGBDlgPopupBase=16,17,18\nm_dwRGBDlgPopupBaseBK=19,20,21\n"
              "m_dwRGBDlgPopupBaseCtrlBK=22,23,24\nm_dwRGBListItemBK[0]=25,26,27\n"
              "m_dwRGBListItemBK[1]=28,29,30\nm_dwRGBListHeadCtrlBK[0]=31,32,33\n"
              "m_dwRGBListHeadCtrlBK[1]=34,35,36\nm_dwRGBListItemBKFocus[0]=37,38,39\n"
              "m_dwRGBListItemBKFocus[1]=40,41,42\n",
              "Dark");
    CPathManager m(skin.Root());
    EXPECT_EQ(m.m_dwRGBWndPopoTitle[0], RGB(1, 2, 3));
    EXPECT_EQ(m.m_dwRGBWndPopoTitle[1], RGB(4, 5, 6));
    EXPECT_EQ(m.GetTitleTextColor(), RGB(7, 8, 9));
    EXPECT_EQ(m.m_dwRGBWndPopoBottom[0], RGB(10, 11, 12));
    EXPECT_EQ(m.m_dwRGBWndPopoBottom[1], RGB(13, 14, 15));
    EXPECT_EQ(m.IsFlatDesign(), 0);
    EXPECT_EQ(m.m_dwRGBDlgPopupBase, RGB(16, 17, 18));
    EXPECT_EQ(m.m_dwRGBDlgPopupBaseBK, RGB(19, 20, 21));
    EXPECT_EQ(m.m_dwRGBDlgPopupBaseCtrlBK, RGB(22, 23, 24));
    EXPECT_EQ(m.m_dwRGBListItemBK[0], RGB(25, 26, 27));
    EXPECT_EQ(m.m_dwRGBListItemBK[1], RGB(28, 29, 30));
    EXPECT_EQ(m.m_dwRGBListHeadCtrlBK[0], RGB(31, 32, 33));
    EXPECT_EQ(m.m_dwRGBListHeadCtrlBK[1], RGB(34, 35, 36));
    EXPECT_EQ(m.m_dwRGBListItemBKFocus[0], RGB(37, 38, 39));
    EXPECT_EQ(m.m_dwRGBListItemBKFocus[1], RGB(40, 41, 42));
}

// No UIStyle.ini means the Default folder. A key that is present but empty reads as black, and
// "words" as 0, while absent keys such as the first title colour keep their defaults.
TEST(PathManager, MissingKeysKeepTheirDefaultsAndAPresentEmptyValueIsBlack) {
    Skin skin(nullptr, "[COLOR]\nm_dwRGBDlgPopupBase=\nm_nFlatDesign=words\n");
    CPathManager m(skin.Root());
    EXPECT_EQ(m.m_dwRGBDlgPopupBase, 0u);
    EXPECT_EQ(m.IsFlatDesign(), 0);
    EXPECT_EQ(m.m_dwRGBWndPopoTitle[0], 0xB4B4B4u);
}

// Style 5 has no [STYLE5] section, so the folder falls back to Default even though [STYLE0] names
// another folder.
TEST(PathManager, StyleWithoutItsSectionUsesTheDefaultFolder) {
    Skin skin("[CONFIG]\nUI_STYLE=5\n[STYLE0]\nFOLDER=Other\n", nullptr);
    CPathManager m(skin.Root());
    EXPECT_EQ(m.GetStyle(), 5);
    EXPECT_EQ(m.GetThemePath(), skin.Root() + "Theme/Default/");
}

// The skin files beside the test binary must give exactly the style 0 defaults.
TEST(PathManager, SeedsBesideTheProgramGiveTheDefaultSkin) {
    CPathManager m(QString::fromStdString(testsupport::BinDir()));
    EXPECT_EQ(m.GetThemePath(), QString::fromStdString(testsupport::BinDir()) + "Theme/Default/");
    ExpectDefaults(m, false);
}

// The style folder is searched before the Theme root. Backslashes act as folder separators, and
// case is ignored, so Logo\LOGO.png finds logo/logo.png. A picture found nowhere still gets a path
// in the style folder.
TEST(PathManager, PicturesAreFoundInTheStyleFolderTheRootOrIgnoringCase) {
    Skin skin(nullptr, nullptr);
    const QString root = skin.Root();
    QDir().mkpath(root + "Theme/logo");
    QDir().mkpath(root + "Theme/panel_file");
    for (const char* f : {"Theme/Default/both.jpg", "Theme/both.jpg", "Theme/only_root.jpg",
                          "Theme/logo/logo.png", "Theme/panel_file/btn_normal.bmp"})
        WriteFileText(skin.dir.file(f), "x");
    CPathManager m(root);
    EXPECT_EQ(m.FindPicture("both.jpg"), root + "Theme/Default/both.jpg");
    EXPECT_EQ(m.FindPicture("only_root.jpg"), root + "Theme/only_root.jpg");
    EXPECT_EQ(m.FindPicture("panel_file\\btn_normal.bmp"),
              root + "Theme/panel_file/btn_normal.bmp");
    EXPECT_EQ(m.FindPicture("Logo\\LOGO.png"), root + "Theme/logo/logo.png");
    EXPECT_EQ(m.FindPicture("missing.jpg"), root + "Theme/Default/missing.jpg");
}

// The dialog background gives a one-pixel border in the popup base colour with the BK colour
// inside. The title gradient with false runs from the first to the second title colour, top to
// bottom. With true it uses the two bottom colours, both 0,100,0 here, so the middle pixel must be
// exactly that colour.
TEST(PathManager, PaintsTheDialogFrameAndTheTitleGradient) {
    Skin skin(nullptr,
              "[COLOR]\nm_dwRGBDlgPopupBase=200,0,0\nm_dwRGBDlgPopupBaseBK=0,0,200\n"
              "m_dwRGBWndPopoTitle[0]=0,0,0\nm_dwRGBWndPopoTitle[1]=250,250,250\n"
              "m_dwRGBWndPopoBottom[0]=0,100,0\nm_dwRGBWndPopoBottom[1]=0,100,0\n");
    CPathManager m(skin.Root());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    m.PaintDialogBackground(&p, QRect(0, 0, 40, 30));
    p.end();
    EXPECT_EQ(image.pixel(0, 0), qRgb(200, 0, 0));
    EXPECT_EQ(image.pixel(39, 29), qRgb(200, 0, 0));
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 200));
    EXPECT_EQ(image.pixel(38, 28), qRgb(0, 0, 200));

    p.begin(&image);
    m.PaintTitleGradient(&p, QRect(0, 0, 40, 30), false);
    p.end();
    EXPECT_LT(qRed(image.pixel(5, 0)), 10);
    EXPECT_GT(qRed(image.pixel(5, 29)), 235);
    p.begin(&image);
    m.PaintTitleGradient(&p, QRect(0, 0, 40, 30), true);
    p.end();
    EXPECT_EQ(image.pixel(5, 15), qRgb(0, 100, 0));
}

}  // namespace
