// The save-file dialog of captures, the picture sheet and copies, driven as the operator does:
// a name typed into Qt's own dialog and Return, the replace question answered. An existing
// file is replaced only after a yes to its full name, whether the extension was typed or not.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "AppMessageBox.h"
#include "PathManager.h"
#include "QtTestSupport.h"
#include "SaveFileAsk.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;

struct AskCase {
    const char* name;
    const char* typed;   // into the dialog's name field
    bool yes;            // the answer to a replace question
    const char* chosen;  // the path returned, in the folder; empty: none
    int questions;       // replace questions asked (Qt's or the program's)
};
void PrintTo(const AskCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveAsk : public testing::TestWithParam<AskCase> {
protected:
    void SetUp() override {
        CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
        m_folder = QString::fromStdString(m_dir.path());
        for (const char* name : {"taken.jpg", "my.capture.jpg"})
            ASSERT_TRUE(testsupport::WriteFileText(m_dir.file(name), "an earlier picture"));
        SetMessageBoxHandler([this](const QString&, unsigned, QWidget*) {
            ++m_questions;
            return static_cast<int>(GetParam().yes ? IDOK : IDCANCEL);
        });
    }
    void TearDown() override { SetMessageBoxHandler({}); }

    // Runs the dialog: types the name, answers Qt's question, and cancels the dialog when it
    // stays open after a no.
    QString Run(const SaveFileAsk& ask, const QString& typed, bool yes) {
        bool typedIn = false;
        // Qt's question opens while the name's Return is handled: a timer of its own answers it
        // (a timer does not fire again while its own handler runs).
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++m_questions;
                box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
            }
        });
        answer.start(50);
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* edit =
                files ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!edit || !edit->isVisible())
                return;
            if (typedIn) {
                files->reject();  // still open after a no
                return;
            }
            typedIn = true;
            testsupport::SaveTestShot(files, QStringLiteral("save_file_dialog"));
            edit->setCompleter(nullptr);
            edit->selectAll();
            QTest::keyClicks(edit, typed);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        driver.start(50);
        const QString path = AskSaveFileName(nullptr, ask);
        driver.stop();
        answer.stop();
        return path;
    }

    TempDir m_dir;
    QString m_folder;
    int m_questions = 0;
};

TEST_P(SaveAsk, ReplacesOnlyAfterAYesToTheFullName) {
    const AskCase& c = GetParam();
    SaveFileAsk ask;
    ask.folder = m_folder;
    ask.proposedName = QStringLiteral("proposed.jpg");
    ask.filters = QStringList{QStringLiteral("JPG File(*.jpg)")};
    const QString path = Run(ask, QString::fromLatin1(c.typed), c.yes);
    EXPECT_EQ(path, *c.chosen ? QDir(m_folder).filePath(QString::fromLatin1(c.chosen)) : QString());
    EXPECT_EQ(m_questions, c.questions);
    // The dialog only names a file: what was there is untouched.
    EXPECT_EQ(testsupport::ReadFileText(m_dir.file("taken.jpg")), "an earlier picture");
}

INSTANTIATE_TEST_SUITE_P(
    Names, SaveAsk,
    testing::Values(AskCase{"NewNameGetsItsExtension", "fresh", true, "fresh.jpg", 0},
                    AskCase{"NewNameWithExtension", "fresh.jpg", true, "fresh.jpg", 0},
                    AskCase{"ExistingWithoutExtensionYes", "taken", true, "taken.jpg", 1},
                    AskCase{"ExistingWithoutExtensionNo", "taken", false, "", 1},
                    AskCase{"ExistingWithExtensionYes", "taken.jpg", true, "taken.jpg", 1},
                    AskCase{"ExistingWithExtensionNo", "taken.jpg", false, "", 1},
                    AskCase{"DottedNameOfAnExistingFileYes", "my.capture", true, "my.capture.jpg",
                            1},
                    AskCase{"DottedNameOfAnExistingFileNo", "my.capture", false, "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveFileSuffix, FollowsTheFilter) {
    EXPECT_EQ(FilterSuffix(QStringLiteral("JPG File(*.jpg)")), QStringLiteral("jpg"));
    EXPECT_EQ(FilterSuffix(QStringLiteral("BMP File (*.bmp)")), QStringLiteral("bmp"));
    EXPECT_EQ(FilterSuffix(QStringLiteral("All files (*)")), QString());
    EXPECT_EQ(FilterSuffix(QStringLiteral("All files (*.*)")), QString());
}

// The picture sheet keeps a name of another extension as typed (it then refuses it), and
// gives a bare name or one ending in a dot the filter's extension.
TEST(SaveFileSuffix, OtherExtensionsStayWhenTheCallerRefusesThem) {
    EXPECT_EQ(WithConfirmedSuffix(nullptr, "/x/a.png", "jpg", {"jpg", "bmp"}, true), "/x/a.png");
    EXPECT_EQ(WithConfirmedSuffix(nullptr, "/x/a.BMP", "jpg", {"jpg", "bmp"}, true), "/x/a.BMP");
    EXPECT_EQ(WithConfirmedSuffix(nullptr, "/x/a.", "bmp", {"jpg", "bmp"}, true), "/x/a.bmp");
    EXPECT_EQ(WithConfirmedSuffix(nullptr, "/x/a.png", "jpg", {"jpg"}, false), "/x/a.png.jpg");
}

}  // namespace
