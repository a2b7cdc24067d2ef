// The association dialogs in a temporary home: the extensions the list shows for found
// recordings, what OK makes of the ticks, another program's default left alone, an unwritable
// home reported by extension, and the start-up prompt with its check box.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "ConfigTestHome.h"
#include "CxTextButton.h"
#include "DlgFileRelation.h"
#include "DlgRelation.h"
#include "FileAssociation.h"
#include "QtTestSupport.h"

namespace {

// Builds one found recording per entry with only its first channel's path set; a null entry leaves
// count 0 and no path, so the list code must cope with a group holding no file. strncpy copies at
// most AV_PATH_SIZE - 1 bytes and never writes the buffer's last byte.
std::vector<FileGroupCopy> Found(const std::vector<const char*>& firstPaths) {
    std::vector<FileGroupCopy> found(firstPaths.size());
    for (size_t i = 0; i < firstPaths.size(); ++i) {
        found[i].group.count = firstPaths[i] ? 1 : 0;
        if (firstPaths[i])
            std::strncpy(found[i].group.paths[0], firstPaths[i], AV_PATH_SIZE - 1);
    }
    return found;
}

// One table row: the found paths, and the extensions expected after the fixed five in the order
// they are first met.
struct ListCase {
    const char* name;
    std::vector<const char*> paths;  // first channel of each found recording; null: none
    QStringList added;               // after the five listed always
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class FileRelationList : public ::testing::TestWithParam<ListCase> {};

// Worked case "h264_then_mp4": a.h264 adds .h264 and b.MP4 adds .MP4. c.mp4 adds nothing because
// .MP4 already stands for it when case is ignored, so the first spelling met is the one listed.
TEST_P(FileRelationList, AddsEachNewExtensionOfTheFoundRecordings) {
    const ListCase& c = GetParam();
    const std::vector<FileGroupCopy> found = Found(c.paths);
    QStringList expected = {".mdv", ".mdvx", ".avi", ".264", ".grec"};
    expected << c.added;
    EXPECT_EQ(CDlgFileRelation::ListedExtensions(&found), expected);
}

// The later cases each find only extensions the list refuses or already holds: a dot in a folder
// name, a suffix too long, characters other than letters and digits, a bare dot,
// backslash-separated folders and a group with no file. The case names become the test names.
INSTANTIATE_TEST_SUITE_P(
    Found, FileRelationList,
    ::testing::Values(
        ListCase{"nothing_found", {}, {}},
        ListCase{"mp4_is_the_sixth_row", {"/rec/CH1.mp4", "/rec/CH2.mp4"}, {".mp4"}},
        ListCase{"h264_then_mp4", {"/r/a.h264", "/r/b.MP4", "/r/c.mp4"}, {".h264", ".MP4"}},
        ListCase{"listed_ones_in_any_case", {"/r/a.MDV", "/r/b.Grec", "/r/c.AVI"}, {}},
        ListCase{"dot_in_a_folder_only", {"/rec/a.b/CH1"}, {}},
        ListCase{"too_long", {"/rec/x.toolongext"}, {}},
        ListCase{"not_letters_or_digits", {"/rec/x.a;b", "/rec/x.", "/rec/.."}, {}},
        ListCase{"backslash_folders", {"D:\\rec.v2\\CH1"}, {}},
        ListCase{"group_without_files", {nullptr}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class FileRelation : public ::testing::Test {
protected:
    // Asks the settings rather than the dialog, so it checks what OK stored.
    bool Associated(const char* extension) {
        return CSetting::Instance()->IsAssociated(QString::fromLatin1(extension));
    }
    // indexOf gives -1 for an extension the dialog does not list; the cast turns Qt's size type
    // into int.
    int Row(const CDlgFileRelation& dialog, const char* extension) {
        return static_cast<int>(dialog.Extensions().indexOf(QString::fromLatin1(extension)));
    }

    ConfigTestHome m_home;
};

TEST_F(FileRelation, OkAssociatesTheTickedRowsAndTakesOutTheUnticked) {
    ASSERT_TRUE(CSetting::Instance()->SetAssociation(QStringLiteral(".mdv"), true));
    const std::vector<FileGroupCopy> found = Found({"/rec/CH1.h264"});
    CDlgFileRelation dialog(&found);
    dialog.show();
    ASSERT_EQ(dialog.Extensions().size(), 6);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(dialog.IsChecked(row), row == 0) << dialog.Extensions()[row].toStdString();
    EXPECT_EQ(dialog.List()->horizontalHeaderItem(0)->text(),
              CLanguage::Instance()->GetString(10660));
    EXPECT_EQ(dialog.List()->columnWidth(0), 280);

    dialog.SetChecked(Row(dialog, ".mdv"), false);
    dialog.SetChecked(Row(dialog, ".grec"), true);
    dialog.SetChecked(Row(dialog, ".h264"), true);
    dialog.SetChecked(Row(dialog, ".avi"), true);
    dialog.accept();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(Associated(".mdv"));
    EXPECT_TRUE(Associated(".grec"));
    EXPECT_TRUE(Associated(".h264"));
    EXPECT_TRUE(Associated(".avi"));
    EXPECT_FALSE(Associated(".264"));
    EXPECT_TRUE(m_home.m_boxes.empty());
}

// With no found list the dialog shows only the fixed five. Reject must neither store the tick nor
// create the file MimeAppsListPath names.
TEST_F(FileRelation, CancelChangesNothing) {
    CDlgFileRelation dialog(nullptr);
    dialog.show();
    dialog.SetChecked(Row(dialog, ".grec"), true);
    dialog.reject();
    EXPECT_FALSE(Associated(".grec"));
    EXPECT_FALSE(QFile::exists(MimeAppsListPath()));
}

// An extension another player opens shows unticked, and leaving it so keeps that player's
// default.
TEST_F(FileRelation, AnotherProgramsDefaultStays) {
    // The list file is written before the dialog opens, because the dialog reads it to decide
    // which rows start ticked; mkpath creates its folder in the fresh home.
    const std::string list = MimeAppsListPath().toStdString();
    QDir().mkpath(QFileInfo(MimeAppsListPath()).absolutePath());
    const std::string other = "[Default Applications]\nvideo/x-msvideo=otherplayer.desktop;\n";
    ASSERT_TRUE(testsupport::WriteFileText(list, other));
    CDlgFileRelation dialog(nullptr);
    dialog.show();
    EXPECT_FALSE(dialog.IsChecked(Row(dialog, ".avi")));
    dialog.SetChecked(Row(dialog, ".264"), true);
    dialog.accept();
    // Ticking another extension and pressing OK stores that one, but must leave the other
    // program's entry word for word.
    EXPECT_TRUE(Associated(".264"));
    EXPECT_EQ(IniFile::ReadString(list, "Default Applications", "video/x-msvideo", ""),
              "otherplayer.desktop;");
}

// A regular file stands where the parent of XDG_DATA_HOME should be, so nothing can be created
// under it and storing the association fails. The dialog reports this in one box naming .grec and
// stays open. The row shows unticked again because the list reflects what is really associated.
TEST_F(FileRelation, AnUnwritableHomeNamesTheExtensionAndStaysOpen) {
    const std::string blocker = m_home.m_home.path() + "not-a-folder";
    ASSERT_TRUE(testsupport::WriteFileText(blocker, "x"));
    m_home.m_home.Set("XDG_DATA_HOME", blocker + "/data");
    CDlgFileRelation dialog(nullptr);
    dialog.show();
    dialog.SetChecked(Row(dialog, ".grec"), true);
    dialog.accept();

    ASSERT_EQ(m_home.m_boxes.size(), 1u);
    EXPECT_TRUE(m_home.m_boxes[0].contains(QStringLiteral(".grec")));
    EXPECT_EQ(m_home.m_boxes[0], AssociationFailedText(QStringLiteral(".grec")));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.IsChecked(Row(dialog, ".grec"))) << "the list shows what is associated";
    EXPECT_FALSE(Associated(".grec"));
}

// .grec is associated and two extensions are found, so the picture shows a ticked row and both
// added rows. The short wait lets the window paint before it is captured.
TEST_F(FileRelation, Screenshot) {
    const std::vector<FileGroupCopy> found = Found({"/rec/CH1.h264", "/rec/CH1.mp4"});
    ASSERT_TRUE(CSetting::Instance()->SetAssociation(QStringLiteral(".grec"), true));
    CDlgFileRelation dialog(&found);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), CLanguage::Instance()->GetString(10632));
    QTest::qWait(100);
    EXPECT_FALSE(testsupport::SaveTestShot(&dialog, QStringLiteral("association_list")).isEmpty());
}

class RelationPrompt : public FileRelation {};

// In a fresh home the start-up check is wanted and its check box starts ticked. OK associates the
// five recorder extensions only, leaving .avi and .mp4 alone, and afterwards the check is no
// longer needed.
TEST_F(RelationPrompt, OkAssociatesTheRecorderExtensionsOnly) {
    EXPECT_TRUE(CDlgRelation::IsCheckNeeded());
    CDlgRelation dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), CLanguage::Instance()->GetString(10701));
    EXPECT_EQ(dialog.Prompt()->text(), CLanguage::Instance()->GetString(10702));
    EXPECT_EQ(dialog.AutoCheckBox()->text(), CLanguage::Instance()->GetString(10703));
    EXPECT_TRUE(dialog.AutoCheckBox()->isChecked());
    QTest::qWait(100);
    EXPECT_FALSE(
        testsupport::SaveTestShot(&dialog, QStringLiteral("association_prompt")).isEmpty());

    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    for (const char* extension : {".264", ".grec", ".h264", ".mdv", ".mdvx"})
        EXPECT_TRUE(Associated(extension)) << extension;
    EXPECT_FALSE(Associated(".avi"));
    EXPECT_FALSE(Associated(".mp4"));
    EXPECT_FALSE(CDlgRelation::IsCheckNeeded());
}

// Unticking the box stores AUTOCHK as 0 at once, before any button is pressed. Cancel keeps that
// value and associates nothing, and with the check off RunStartupCheck returns 0.
TEST_F(RelationPrompt, TheCheckBoxIsWrittenAtOnceEvenOnCancel) {
    CDlgRelation dialog;
    dialog.show();
    dialog.AutoCheckBox()->click();
    EXPECT_EQ(m_home.Value("SYSTEM", "AUTOCHK"), "0");
    dialog.CancelButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(m_home.Value("SYSTEM", "AUTOCHK"), "0");
    EXPECT_FALSE(Associated(".grec"));
    EXPECT_FALSE(CDlgRelation::IsCheckNeeded()) << "the check is off";
    EXPECT_EQ(CDlgRelation::RunStartupCheck(), 0);
}

// With the same blocked data home, OK fails on .264, the first of the five. The only box names it,
// so no box follows for the others, and the prompt stays open.
TEST_F(RelationPrompt, AFailureNamesTheExtension) {
    const std::string blocker = m_home.m_home.path() + "not-a-folder";
    ASSERT_TRUE(testsupport::WriteFileText(blocker, "x"));
    m_home.m_home.Set("XDG_DATA_HOME", blocker + "/data");
    CDlgRelation dialog;
    dialog.show();
    dialog.OkButton()->click();
    EXPECT_EQ(m_home.m_boxes, std::vector<QString>{AssociationFailedText(QStringLiteral(".264"))});
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
