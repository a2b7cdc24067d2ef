/*
 * Checks how the program is registered as the desktop's handler for recorder and video file
 * extensions. Pure helpers are tested first: taking a short extension from a path, mapping it to a
 * media type, and quoting the program path for a desktop entry's Exec value and back. The
 * Association fixture then gives each test a temporary XDG home, an English language file and a
 * small executable shell script under bin/; the tests associate and disassociate extensions and
 * read back the mimeapps list, the desktop file and the MIME package. They also check what another
 * process, xdg-mime and desktop-file-validate read, that other programs' defaults survive, and
 * that a blocked folder, a full disk or a failing update-mime-database leave the earlier files
 * unchanged.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <QFile>
#include <QMimeDatabase>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FileAssociation.h"
#include "IniFile.h"
#include "Language.h"
#include "RunProgram.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "TestSupport.h"

namespace {

using testsupport::FileDigest;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

// Run in a child process by the test below: prints the media type a fresh process's
// QMimeDatabase gives the file name in KORVANE_MIME_PROBE.
TEST(MimeProbe, PrintsTheTypeOfAFileName) {
    // Runs only when OtherProgramsSeeIt starts this binary with KORVANE_MIME_PROBE set; in a
    // normal run it is skipped.
    const char* name = std::getenv("KORVANE_MIME_PROBE");
    if (!name)
        GTEST_SKIP() << "only run as the child of a test";
    // MatchExtension looks at the name alone, so the file need not exist; the parent searches its
    // output for the "mime-type: " line.
    std::printf("mime-type: %s\n",
                QMimeDatabase()
                    .mimeTypeForFile(QString::fromUtf8(name), QMimeDatabase::MatchExtension)
                    .name()
                    .toUtf8()
                    .constData());
}

// One path and the extension expected from it, dot included.
struct ExtensionCase {
    const char* path;
    const char* extension;  // "" when the path gives none
};

TEST(RecordingExtension, TakesOnlyAShortExtensionOfTheFileName) {
    const ExtensionCase cases[] = {
        {"/rec/CH01.grec", ".grec"},
        {"/rec/CH01.GREC", ".GREC"},
        {"E:\\REC\\20240502\\CH01.264", ".264"},
        {"/rec/a.tar.mdvx", ".mdvx"},
        {"/rec/x.12345678", ".12345678"},
        {"/rec/x.toolongext", ""},
        {"a.b/CH1", ""},
        {"a.b\\CH1", ""},
        {"x.a;b", ""},
        {"x.a b", ""},
        {"x.", ""},
        {"noextension", ""},
        {"x.h\xC3\xA9", ""},
        {"", ""},
    };
    for (const ExtensionCase& c : cases)
        EXPECT_EQ(RecordingExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.extension))
            << c.path;
}

// Recorder extensions map to video/x-korvane- plus the extension in lowercase without its dot
// (".H264" gives h264), and so does any other valid one such as .zq7. .avi and .mp4 keep their
// usual system types, and an invalid extension or one without a dot gives an empty type.
TEST(AssociationMimeType, RecorderExtensionsAreOursAndKnownOnesTheSystems) {
    const std::pair<const char*, const char*> cases[] = {
        {".264", "video/x-korvane-264"},
        {".grec", "video/x-korvane-grec"},
        {".H264", "video/x-korvane-h264"},
        {".mdv", "video/x-korvane-mdv"},
        {".mdvx", "video/x-korvane-mdvx"},
        {".avi", "video/x-msvideo"},
        {".mp4", "video/mp4"},
        {".zq7", "video/x-korvane-zq7"},
        {".a;b", ""},
        {"grec", ""},
    };
    for (const auto& [extension, type] : cases)
        EXPECT_EQ(AssociationMimeType(QString::fromUtf8(extension)), QString::fromUtf8(type))
            << extension;
}

// DesktopExecValue appends " %f". A '%' is doubled, and a path holding a space, quote, '$' or
// backslash is put in double quotes, each quote or '$' getting two backslashes and each backslash
// four. For example /opt/$HOME/korvane becomes "/opt/\\$HOME/korvane" %f. DesktopExecProgram
// undoes exactly this.
TEST(DesktopExec, QuotesByTheDesktopEntryRules) {
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/korvane/bin/korvane", "/opt/korvane/bin/korvane %f"},
        {"/opt/my player/korvane", "\"/opt/my player/korvane\" %f"},
        {"/opt/100%/korvane", "/opt/100%%/korvane %f"},
        {"/opt/\"q\"/korvane", "\"/opt/\\\\\"q\\\\\"/korvane\" %f"},
        {"/opt/$HOME/korvane", "\"/opt/\\\\$HOME/korvane\" %f"},
        {"/opt/a\\b/korvane", "\"/opt/a\\\\\\\\b/korvane\" %f"},
    };
    for (const auto& [path, exec] : cases) {
        EXPECT_EQ(DesktopExecValue(QString::fromUtf8(path)), QString::fromUtf8(exec)) << path;
        EXPECT_EQ(DesktopExecProgram(QString::fromUtf8(exec)), QString::fromUtf8(path)) << path;
    }
    // A path with many shell-special characters is only checked for coming back unchanged from the
    // round trip.
    const char* const awkward[] = {"/a b/c'd/e`f/g(h)/i;j/k&l/m|n/o<p>/q*r?/s#t/~u/v%w/korvane"};
    for (const char* path : awkward)
        EXPECT_EQ(DesktopExecProgram(DesktopExecValue(QString::fromUtf8(path))),
                  QString::fromUtf8(path));
    // An unclosed quote gives an empty program.
    EXPECT_EQ(DesktopExecProgram(QStringLiteral("\"/unclosed %f")), QString());
}

// A temporary home with the program's executable in it.
class Association : public testing::Test {
protected:
    // Desktop session variables and DISPLAY are cleared so none from the machine running the tests
    // reaches the code under test.
    void SetUp() override {
        m_home.Unset("XDG_CURRENT_DESKTOP");
        m_home.Unset("DESKTOP_SESSION");
        m_home.Unset("KDE_FULL_SESSION");
        m_home.Unset("GNOME_DESKTOP_SESSION_ID");
        m_home.Unset("DISPLAY");
        m_home.Set("HOME", m_home.path());
        CLanguage::Instance()->SetFile(
            QString::fromStdString(testsupport::BinDir() + "language/english"));
        MakeProgram(m_home.path() + "bin/korvane");
    }
    void TearDown() override { CSetting::Release(); }

    // An executable file standing in for the program.
    QString MakeProgram(const std::string& path) {
        // The parent folder's mkdir result is not checked, so an existing folder is fine.
        mkdir((path.substr(0, path.rfind('/'))).c_str(), 0755);
        EXPECT_TRUE(WriteFileText(path, "#!/bin/sh\nexit 0\n"));
        chmod(path.c_str(), 0755);
        m_exe = QString::fromStdString(path);
        return m_exe;
    }
    std::string MimeApps() const { return ReadFileText(MimeAppsListPath().toStdString()); }
    std::string Desktop() const { return ReadFileText(DesktopFilePath().toStdString()); }
    // Reads one key of [Default Applications]; "" when the key or the file is missing, which is
    // what the removal checks expect.
    std::string Default(const char* type) const {
        return IniFile::ReadString(MimeAppsListPath().toStdString(), "Default Applications", type,
                                   "");
    }

    testsupport::ScopedXdgHome m_home;
    QString m_exe;
};

// For each extension: not associated, associated with the program as the only default and its type
// in the desktop file, then removed. Own types also write a MIME package containing "MDVR"
// followed by the extension. With no type left, the desktop file and package are deleted, and at
// the end the mimeapps list holds no "korvane" at all.
TEST_F(Association, EachExtensionOnAndOff) {
    const char* const extensions[] = {".264", ".avi", ".grec", ".h264", ".mdv", ".mdvx", ".mp4"};
    for (const char* e : extensions) {
        SCOPED_TRACE(e);
        const QString extension = QString::fromUtf8(e);
        const std::string type = AssociationMimeType(extension).toStdString();
        EXPECT_EQ(IsExtensionAssociated(extension, m_exe), 0);
        ASSERT_EQ(AssociateExtension(extension, m_exe), AssociationResult::kDone);
        EXPECT_EQ(IsExtensionAssociated(extension, m_exe), 1);
        EXPECT_EQ(Default(type.c_str()), "korvane.desktop;");
        EXPECT_NE(Desktop().find(type + ";"), std::string::npos);
        if (IsOwnMimeType(QString::fromStdString(type))) {
            EXPECT_NE(ReadFileText(MimePackagePath().toStdString()).find("MDVR" + std::string(e)),
                      std::string::npos);
        }

        ASSERT_EQ(DisassociateExtension(extension, m_exe), AssociationResult::kDone);
        EXPECT_EQ(IsExtensionAssociated(extension, m_exe), 0);
        EXPECT_EQ(Default(type.c_str()), "");
        EXPECT_FALSE(QFile::exists(DesktopFilePath())) << "no type is left for the program";
        EXPECT_FALSE(QFile::exists(MimePackagePath()));
    }
    EXPECT_EQ(MimeApps().find("korvane"), std::string::npos);
}

// The executable path is set first because SetAssociation uses it. IsAssociated ignores case
// (".MDV"), the desktop file ends up listing only the grec type, and an invalid extension makes
// SetAssociation return false.
TEST_F(Association, ThroughTheSettings) {
    CSetting* settings = CSetting::Instance();
    settings->SetExecutablePath(m_exe);
    EXPECT_TRUE(settings->SetAssociation(QStringLiteral(".mdv"), true));
    EXPECT_TRUE(settings->SetAssociation(QStringLiteral(".grec"), true));
    EXPECT_TRUE(settings->IsAssociated(QStringLiteral(".MDV")));
    EXPECT_TRUE(settings->SetAssociation(QStringLiteral(".mdv"), false));
    EXPECT_FALSE(settings->IsAssociated(QStringLiteral(".mdv")));
    EXPECT_TRUE(settings->IsAssociated(QStringLiteral(".grec")));
    EXPECT_NE(Desktop().find("MimeType=video/x-korvane-grec;\n"), std::string::npos);
    EXPECT_FALSE(settings->SetAssociation(QStringLiteral("x.a;b"), true));
}

// What other programs read: the compiled media database in a fresh process, xdg-mime and the
// desktop-file validator.
TEST_F(Association, OtherProgramsSeeIt) {
    ASSERT_EQ(AssociateExtension(QStringLiteral(".grec"), m_exe), AssociationResult::kDone);

    m_home.Set("KORVANE_MIME_PROBE", "x.grec");
    testsupport::ProgramResult probe;
    ASSERT_TRUE(testsupport::RunProgram(
        {"/proc/self/exe", "--gtest_filter=MimeProbe.PrintsTheTypeOfAFileName"}, &probe));
    EXPECT_NE(probe.out.find("mime-type: video/x-korvane-grec"), std::string::npos) << probe.out;
    m_home.Unset("KORVANE_MIME_PROBE");

    testsupport::ProgramResult query;
    ASSERT_TRUE(
        testsupport::RunProgram({"xdg-mime", "query", "default", "video/x-korvane-grec"}, &query));
    EXPECT_EQ(query.out, "korvane.desktop\n") << query.err;

    testsupport::ProgramResult validate;
    ASSERT_TRUE(testsupport::RunProgram({"desktop-file-validate", DesktopFilePath().toStdString()},
                                        &validate));
    EXPECT_EQ(validate.exitCode, 0) << validate.out << validate.err;
}

TEST_F(Association, AnAwkwardProgramPathIsAValidEntry) {
    // A path with spaces, double quotes and '%' must still give a desktop file the validator
    // accepts.
    const QString exe = MakeProgram(m_home.path() + "my \"best\" 100% player/korvane");
    ASSERT_EQ(AssociateExtension(QStringLiteral(".mdv"), exe), AssociationResult::kDone);
    EXPECT_EQ(IsExtensionAssociated(QStringLiteral(".mdv"), exe), 1);
    testsupport::ProgramResult validate;
    ASSERT_TRUE(testsupport::RunProgram({"desktop-file-validate", DesktopFilePath().toStdString()},
                                        &validate));
    EXPECT_EQ(validate.exitCode, 0) << Desktop() << validate.out << validate.err;
}

// The program path is compared exactly: a case change is another program. Removal for that other
// program reports kDone but leaves the mimeapps list byte for byte the same.
TEST_F(Association, OnlyThisExactProgramCounts) {
    ASSERT_EQ(AssociateExtension(QStringLiteral(".mdv"), m_exe), AssociationResult::kDone);
    QString otherCase = m_exe;
    otherCase.replace(QStringLiteral("korvane"), QStringLiteral("Korvane"));
    EXPECT_EQ(IsExtensionAssociated(QStringLiteral(".mdv"), otherCase), 0);
    // Removal for another program leaves everything.
    const uint64_t before = FileDigest(MimeAppsListPath().toStdString());
    EXPECT_EQ(DisassociateExtension(QStringLiteral(".mdv"), otherCase), AssociationResult::kDone);
    EXPECT_EQ(FileDigest(MimeAppsListPath().toStdString()), before);
    EXPECT_EQ(IsExtensionAssociated(QStringLiteral(".mdv"), m_exe), 1);
}

// A mimeapps list from other programs, with a comment and two sections: removing an extension that
// is not ours changes nothing. Adding grec and mdv keeps every foreign line and writes no '\r'.
// For .avi the program goes in front of vlc and removal leaves vlc alone. After all removals the
// file equals the original again.
TEST_F(Association, AnotherProgramsDefaultsSurvive) {
    const std::string path = MimeAppsListPath().toStdString();
    ASSERT_EQ(mkdir(m_home.Config().c_str(), 0755), 0);
    const std::string original =
        "# the desktop's own choices\n"
        "[Default Applications]\n"
        "video/x-msvideo=vlc.desktop;\n"
        "text/plain=gedit.desktop;\n"
        "\n"
        "[Added Associations]\n"
        "video/mp4=mpv.desktop;vlc.desktop;\n";
    ASSERT_TRUE(WriteFileText(path, original));

    EXPECT_EQ(IsExtensionAssociated(QStringLiteral(".avi"), m_exe), 0);
    // Not ours: taking it out touches nothing.
    EXPECT_EQ(DisassociateExtension(QStringLiteral(".avi"), m_exe), AssociationResult::kDone);
    EXPECT_EQ(MimeApps(), original);

    ASSERT_EQ(AssociateExtension(QStringLiteral(".grec"), m_exe), AssociationResult::kDone);
    ASSERT_EQ(AssociateExtension(QStringLiteral(".mdv"), m_exe), AssociationResult::kDone);
    const std::string both = MimeApps();
    EXPECT_NE(both.find("video/x-msvideo=vlc.desktop;\n"), std::string::npos);
    EXPECT_NE(both.find("text/plain=gedit.desktop;\n"), std::string::npos);
    EXPECT_NE(both.find("# the desktop's own choices\n"), std::string::npos);
    EXPECT_NE(both.find("video/mp4=mpv.desktop;vlc.desktop;\n"), std::string::npos);
    EXPECT_EQ(both.find('\r'), std::string::npos);

    // Ticked, the program goes first and the other stays behind it; unticked, it is back.
    ASSERT_EQ(AssociateExtension(QStringLiteral(".avi"), m_exe), AssociationResult::kDone);
    EXPECT_EQ(Default("video/x-msvideo"), "korvane.desktop;vlc.desktop;");
    ASSERT_EQ(DisassociateExtension(QStringLiteral(".avi"), m_exe), AssociationResult::kDone);
    EXPECT_EQ(Default("video/x-msvideo"), "vlc.desktop;");

    ASSERT_EQ(DisassociateExtension(QStringLiteral(".grec"), m_exe), AssociationResult::kDone);
    ASSERT_EQ(DisassociateExtension(QStringLiteral(".mdv"), m_exe), AssociationResult::kDone);
    EXPECT_EQ(MimeApps(), original);
}

// A list made from nothing holds just the section header and the one default line.
TEST_F(Association, AFreshMimeAppsListHasUnixLineEnds) {
    ASSERT_EQ(AssociateExtension(QStringLiteral(".264"), m_exe), AssociationResult::kDone);
    EXPECT_EQ(MimeApps(), "[Default Applications]\nvideo/x-korvane-264=korvane.desktop;\n");
}

// A home whose settings folder cannot be written: nothing is left half made.
TEST_F(Association, AnUnwritableHomeChangesNothing) {
    // A plain file as the config parent makes the folder impossible to create: the result is
    // kWriteFailed and no desktop file, package, mime cache or icon is written. Blocking the data
    // home as well still gives kWriteFailed.
    const std::string blocker = m_home.path() + "not-a-folder";
    ASSERT_TRUE(WriteFileText(blocker, "x"));
    m_home.Set("XDG_CONFIG_HOME", blocker + "/config");
    EXPECT_EQ(AssociateExtension(QStringLiteral(".grec"), m_exe), AssociationResult::kWriteFailed);
    EXPECT_FALSE(QFile::exists(DesktopFilePath()));
    EXPECT_FALSE(QFile::exists(MimePackagePath()));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_home.Data() + "mime/mime.cache")));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_home.Data() + "korvane/korvane.png")));

    m_home.Set("XDG_DATA_HOME", blocker + "/data");
    EXPECT_EQ(AssociateExtension(QStringLiteral(".grec"), m_exe), AssociationResult::kWriteFailed);
}

// A disk that fills while the files are written: the association fails and leaves no file
// cut short, neither the first one written nor the ones after it.
TEST_F(Association, AFullDiskChangesNothing) {
    // The threadsafe style runs the lambda in a freshly started child. SIGXFSZ is ignored so a
    // write past the 64-byte file size limit fails instead of killing the child. Exit 10, 11 or 12
    // tells which step went wrong, and only 0 passes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [&] {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 64;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            std::exit(10);
        if (AssociateExtension(QStringLiteral(".grec"), m_exe) != AssociationResult::kWriteFailed)
            std::exit(11);
        for (const QString& f : {DesktopFilePath(), MimePackagePath(), MimeAppsListPath(),
                                 QString::fromStdString(m_home.Data() + "korvane/korvane.png")})
            if (QFile::exists(f))
                std::exit(12);
        std::exit(0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

// An update-mime-database script that exits 3 is put first in PATH. Associating .grec must then
// return kMimeUpdateFailed and leave all three files with their earlier digests, so .mdv stays
// associated and .grec is not.
TEST_F(Association, AFailingMimeDatabaseUpdateChangesNothing) {
    ASSERT_EQ(AssociateExtension(QStringLiteral(".mdv"), m_exe), AssociationResult::kDone);
    const std::vector<std::string> files = {MimeAppsListPath().toStdString(),
                                            DesktopFilePath().toStdString(),
                                            MimePackagePath().toStdString()};
    std::vector<uint64_t> before;
    for (const std::string& f : files)
        before.push_back(FileDigest(f));

    const std::string fake = m_home.path() + "fakebin/";
    mkdir(fake.c_str(), 0755);
    ASSERT_TRUE(WriteFileText(fake + "update-mime-database", "#!/bin/sh\nexit 3\n"));
    chmod((fake + "update-mime-database").c_str(), 0755);
    m_home.Set("PATH", fake + ":" + std::getenv("PATH"));

    EXPECT_EQ(AssociateExtension(QStringLiteral(".grec"), m_exe),
              AssociationResult::kMimeUpdateFailed);
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(FileDigest(files[i]), before[i]) << files[i];
    EXPECT_EQ(IsExtensionAssociated(QStringLiteral(".grec"), m_exe), 0);
    EXPECT_EQ(IsExtensionAssociated(QStringLiteral(".mdv"), m_exe), 1);
}

}  // namespace
