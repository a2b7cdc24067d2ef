// The export logic the dialog drives, through the export library (a copy bound from a folder
// of its own, so that the test plug-in can be beside it) and the workbook layer, on
// recordings of the test plug-in and of the test writers.

#include "GpsExportJob.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "FormatRegistry.h"
#include "GpsRoute.h"
#include "PermissionOverride.h"
#include "PrivateMessages.h"
#include "ScriptDrive.h"
#include "ScriptRecording.h"
#include "TestSupport.h"
#include "TrackoutLibrary.h"
#include "WorkbookReader.h"

namespace {

using Job = CGpsExportJob;
using scriptrec::Fix;
using scriptrec::ScriptRecording;
using testsupport::TempDir;

GpsExportCalls FixtureCalls() {
    return trackouttest::TrackoutLibrary::Get().Calls();
}

QString Q(const std::string& text) {
    return QString::fromUtf8(text.c_str());
}

// The cells of a row as the workbook reader gives it (["a", null, "b"]): texts, "" for null.
QStringList Cells(const std::string& row) {
    QStringList cells;
    const QString text = QString::fromStdString(row).mid(1).chopped(1);
    for (const QString& cell : text.split(QStringLiteral(", ")))
        cells << (cell == "null" ? QString() : cell.mid(1).chopped(1));
    return cells;
}

// A job with the dialog's receiver: every notification goes to the job, its steps are kept.
class Dialog {
public:
    Dialog() : m_receiver([this](CMessageEvent& m) { OnMessage(m); }) {
        m_job = std::make_unique<Job>(m_receiver.Id(), FixtureCalls());
    }
    Job& job() { return *m_job; }
    uintptr_t id() const { return m_receiver.Id(); }

    // Waits until a step shows a text (the end of the run, or a failure).
    int WaitForText(int seconds = 60) {
        (void)QTest::qWaitFor([this] { return m_text != 0; }, seconds * 1000);
        const int text = m_text;
        m_text = 0;
        return text;
    }
    std::vector<int> Progress() const { return m_progress; }
    std::vector<QString> Outputs() const { return m_outputs; }
    int Notifications() const { return m_notifications; }
    void Note(const Job::Step& step) {
        if (step.text)
            m_texts.push_back(step.text);
        if (!step.outputPath.isEmpty())
            m_outputs.push_back(step.outputPath);
    }
    std::vector<int> Texts() const { return m_texts; }

private:
    void OnMessage(CMessageEvent& m) {
        ++m_notifications;
        const Job::Step step = m_job->OnNotify(m);
        if (step.progress >= 0)
            m_progress.push_back(step.progress);
        Note(step);
        if (step.text)
            m_text = step.text;
    }

    CMessageReceiver m_receiver;
    std::unique_ptr<Job> m_job;
    int m_text = 0;
    int m_notifications = 0;
    std::vector<int> m_progress;
    std::vector<int> m_texts;
    std::vector<QString> m_outputs;
};

class GpsExportJobTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(trackouttest::TrackoutLibrary::Get().ok())
            << trackouttest::TrackoutLibrary::Get().error();
        m_folder = Q(m_dir.file("GPSDATA/"));
        // The program runs in the operator's locale; its files do not change with it.
        m_numbers = std::setlocale(LC_NUMERIC, nullptr);
        ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
    }
    void TearDown() override {
        if (!m_numbers.empty())
            std::setlocale(LC_NUMERIC, m_numbers.c_str());
    }

    // A script recording with a fix every second for `seconds`.
    std::string WriteDrive(const std::string& name, int seconds, uint32_t flags = 0,
                           int32_t openResult = 0) {
        const std::string path = m_dir.file(name);
        EXPECT_TRUE(scriptdrive::Write(path, seconds, flags, openResult));
        return path;
    }

    static FileGroupRecord Group(const std::vector<std::string>& paths, int durationMs) {
        return scriptdrive::Group(paths, durationMs);
    }

    // Starts an export of the whole recording.
    static Job::Step StartAll(Dialog* d, const std::vector<int>& rows, bool allInOne,
                              Job::Type type, const QString& folder) {
        const FileGroupRecord& g = d->job().FileGroup();
        const Job::Step step = d->job().Start(rows, allInOne, type, gpsexport::FileStart(g),
                                              gpsexport::FileEnd(g), folder);
        d->Note(step);
        return step;
    }

    std::vector<std::string> WorkbookRows(const QString& path) {
        std::vector<xlsxtest::SheetView> sheets;
        std::string error;
        EXPECT_TRUE(xlsxtest::ReadWorkbook(path.toStdString(), &sheets, &error)) << error;
        return sheets.size() == 1 ? sheets[0].rows : std::vector<std::string>{};
    }

    TempDir m_dir;
    QString m_folder;
    std::string m_numbers;
};

constexpr char kScriptKey[] = "libsorvat_kvscript.so";

TEST_F(GpsExportJobTest, ChecksComeBeforeAnyExport) {
    Dialog d;
    const std::string path = WriteDrive("a.kvs", 5);
    ASSERT_TRUE(d.job().SetFileGroup(Group({path}, 5000), kScriptKey));
    const QDateTime start = gpsexport::FileStart(d.job().FileGroup());
    EXPECT_EQ(d.job().Start({}, true, Job::kTypeKml, start, start, m_folder).text,
              Job::kTextNoChannel);
    EXPECT_EQ(d.job().Start({7}, true, Job::kTypeKml, start, start, m_folder).text,
              Job::kTextNoChannel);  // a row the group does not have
    EXPECT_EQ(
        d.job().Start({0}, true, Job::kTypeKml, start.addSecs(2), start.addSecs(1), m_folder).text,
        Job::kTextBadSpan);
    EXPECT_EQ(d.job().Start({0}, true, Job::kTypeKml, start, start.addSecs(6), m_folder).text,
              Job::kTextBadSpan);
    EXPECT_FALSE(d.job().IsRunning());
    EXPECT_FALSE(QDir(m_folder).exists());
}

TEST_F(GpsExportJobTest, OpenFailuresSayWhy) {
    Dialog d;
    const std::string locked = WriteDrive("locked.kvs", 3, 0, 2);
    ASSERT_TRUE(d.job().SetFileGroup(Group({locked}, 3000), kScriptKey));
    EXPECT_EQ(StartAll(&d, {0}, true, Job::kTypeKml, m_folder).text, Job::kTextPassword);
    ASSERT_TRUE(d.job().SetFileGroup(Group({m_dir.file("none.kvs")}, 3000), kScriptKey));
    EXPECT_EQ(StartAll(&d, {0}, true, Job::kTypeKml, m_folder).text, Job::kTextOpenFailed);
    EXPECT_FALSE(d.job().IsRunning());
}

TEST_F(GpsExportJobTest, OutputFolderProblemsSayWhy) {
    Dialog d;
    const std::string path = WriteDrive("a.kvs", 3);
    ASSERT_TRUE(d.job().SetFileGroup(Group({path}, 3000), kScriptKey));
    ASSERT_TRUE(testsupport::WriteFileText(m_dir.file("plain"), "a file"));
    EXPECT_EQ(StartAll(&d, {0}, true, Job::kTypeKml, Q(m_dir.file("plain/GPSDATA/"))).text,
              Job::kTextNoFolder);
    EXPECT_EQ(
        StartAll(&d, {0}, true, Job::kTypeKml, Q(m_dir.file(std::string(230, 'd') + "/"))).text,
        Job::kTextPathTooLong);
    EXPECT_FALSE(d.job().IsRunning());
}

// A folder that takes no file: the export does not start, and every type says which file it
// could not make and why, the workbook as the library's files do; nothing is left.
TEST_F(GpsExportJobTest, ReadOnlyFolderSaysFileAndWhy) {
    const std::string path = WriteDrive("drive.kvs", 3);
    ASSERT_TRUE(QDir().mkpath(m_folder));
    ASSERT_TRUE(QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const struct {
        Job::Type type;
        const char* name;
    } cases[] = {{Job::kTypeWorkbook, "drive.xlsx"},
                 {Job::kTypeKml, "drive.kml"},
                 {Job::kTypeGpsText, "drive_gps.txt"},
                 {Job::kTypeSensorText, "drive_sensor.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d;
        ASSERT_TRUE(d.job().SetFileGroup(Group({path}, 3000), kScriptKey));
        Job::Step step;
        {
            testsupport::NoPermissionOverride noOverride;
            step = StartAll(&d, {0}, true, c.type, m_folder);
        }
        EXPECT_EQ(step.text, Job::kTextFailed);
        EXPECT_TRUE(step.failure);
        // The reason in the words of the layer that met it (the operator's language or not).
        const QString file = m_folder + QLatin1String(c.name) + QStringLiteral(": ");
        EXPECT_TRUE(step.detail == file + QStringLiteral("Permission denied") ||
                    step.detail == file + QString::fromLocal8Bit(std::strerror(EACCES)))
            << step.detail.toStdString();
        EXPECT_FALSE(d.job().IsRunning());
        EXPECT_TRUE(testsupport::NamesIn(m_folder.toStdString()).empty());
    }
}

// Three channels one at a time: three files, one after another, and "finished" once.
TEST_F(GpsExportJobTest, ChannelsOneAtATime) {
    Dialog d;
    const std::vector<std::string> paths = {WriteDrive("CH01.kvs", 4), WriteDrive("CH02.kvs", 4),
                                            WriteDrive("CH03.kvs", 4)};
    ASSERT_TRUE(d.job().SetFileGroup(Group(paths, 4000), kScriptKey));
    EXPECT_EQ(StartAll(&d, {0, 1, 2}, false, Job::kTypeGpsText, m_folder).text, Job::kTextNone);
    EXPECT_FALSE(d.job().SetFileGroup(Group(paths, 4000), kScriptKey));  // not while it runs
    EXPECT_EQ(d.WaitForText(), Job::kTextFinished);
    EXPECT_EQ(d.Texts(), std::vector<int>{Job::kTextFinished});
    EXPECT_EQ(d.Outputs(),
              (std::vector<QString>{m_folder + "CH01_gps.txt", m_folder + "CH02_gps.txt",
                                    m_folder + "CH03_gps.txt"}));
    for (const QString& output : d.Outputs()) {
        const std::string text = testsupport::ReadFileText(output.toStdString());
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
    }
    EXPECT_FALSE(d.job().IsRunning());
}

// The workbook: taken names are passed by, one row per block, the progress moves once per
// percent, and the last step shows "finished".
TEST_F(GpsExportJobTest, WorkbookGoesToTheFirstFreeName) {
    Dialog d;
    const std::string path = WriteDrive("drive.kvs", 100);
    ASSERT_TRUE(d.job().SetFileGroup(Group({path}, 100000), kScriptKey));
    ASSERT_TRUE(QDir().mkpath(m_folder));
    for (const char* taken : {"drive.xlsx", "drive_1.xlsx"})
        ASSERT_TRUE(testsupport::WriteFileText((m_folder + taken).toStdString(), taken));
    EXPECT_EQ(StartAll(&d, {0}, true, Job::kTypeWorkbook, m_folder).text, Job::kTextNone);
    EXPECT_EQ(d.WaitForText(), Job::kTextFinished);
    EXPECT_EQ(d.Outputs(), std::vector<QString>{m_folder + "drive_2.xlsx"});
    for (const char* taken : {"drive.xlsx", "drive_1.xlsx"})
        EXPECT_EQ(testsupport::ReadFileText((m_folder + taken).toStdString()), taken);

    const std::vector<std::string> rows = WorkbookRows(m_folder + "drive_2.xlsx");
    ASSERT_EQ(rows.size(), 101u);
    EXPECT_EQ(
        rows[1],
        R"(["0", "1", "114.000000", "22.500000", "60", "4530", "1", "0", "0", "1000", "1024"])");
    EXPECT_EQ(
        rows[100],
        R"(["990", "1", "114.009900", "22.500000", "60", "4530", "1", "99", "-99", "1000", "1024"])");

    const std::vector<int> progress = d.Progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_LT(progress[i - 1], progress[i]) << i;
    EXPECT_EQ(d.Texts(), std::vector<int>{Job::kTextFinished});
}

// A recording path without a folder: the outputs are named "1".
TEST_F(GpsExportJobTest, PathWithoutSeparatorGivesOne) {
    const std::string path = WriteDrive("rel.kvs", 3);
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Q(m_dir.path())));
    for (Job::Type type : {Job::kTypeKml, Job::kTypeWorkbook}) {
        Dialog d;
        ASSERT_TRUE(d.job().SetFileGroup(Group({"rel.kvs"}, 3000), kScriptKey));
        EXPECT_EQ(StartAll(&d, {0}, true, type, m_folder).text, Job::kTextNone);
        EXPECT_EQ(d.WaitForText(), Job::kTextFinished);
        EXPECT_EQ(d.Outputs(),
                  std::vector<QString>{m_folder + (type == Job::kTypeKml ? "1.kml" : "1.xlsx")});
    }
    QDir::setCurrent(old);
    (void)path;
}

// A notification of an earlier export, or of none, changes nothing.
TEST_F(GpsExportJobTest, NotificationsOfOtherRunsAreIgnored) {
    Dialog d;
    const std::string path = WriteDrive("slow.kvs", 200, scriptrec::kSlow);
    ASSERT_TRUE(d.job().SetFileGroup(Group({path}, 200000), kScriptKey));
    const CMessageEvent early(WM_CONVERT_NOTIFY, Job::kNotifyEnded, Job::NotifyParam(1, 0));
    EXPECT_EQ(d.job().OnNotify(early).text, Job::kTextNone);  // nothing runs
    ASSERT_EQ(StartAll(&d, {0}, true, Job::kTypeKml, m_folder).text, Job::kTextNone);
    const uint32_t run = d.job().RunNumber();
    for (const CMessageEvent& other :
         {CMessageEvent(WM_CONVERT_NOTIFY, Job::kNotifyEnded, Job::NotifyParam(run - 1, 0)),
          CMessageEvent(WM_CONVERT_NOTIFY, Job::kNotifyRowFailed, Job::NotifyParam(run + 1, 0)),
          CMessageEvent(WM_PLAY_END, Job::kNotifyEnded, Job::NotifyParam(run, 0))}) {
        const Job::Step step = d.job().OnNotify(other);
        EXPECT_EQ(step.text, Job::kTextNone);
        EXPECT_EQ(step.progress, -1);
        EXPECT_TRUE(d.job().IsRunning());
    }
    EXPECT_EQ(d.job().Stop().text, Job::kTextNone);
    EXPECT_FALSE(d.job().IsRunning());
}

// A stop half-way leaves a readable workbook with the rows written so far, and what the
// stopped export still had posted is ignored.
TEST_F(GpsExportJobTest, StopHalfWayLeavesAReadableWorkbook) {
    Dialog d;
    const std::string path = WriteDrive("slow.kvs", 200, scriptrec::kSlow);
    ASSERT_TRUE(d.job().SetFileGroup(Group({path}, 200000), kScriptKey));
    ASSERT_EQ(StartAll(&d, {0}, true, Job::kTypeWorkbook, m_folder).text, Job::kTextNone);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !d.Progress().empty() && d.Progress().back() >= 5; }, 60000));
    const Job::Step stopped = d.job().Stop();
    EXPECT_EQ(stopped.text, Job::kTextNone);
    const size_t progressSeen = d.Progress().size();
    QTest::qWait(200);
    EXPECT_EQ(d.Progress().size(), progressSeen);
    EXPECT_TRUE(d.Texts().empty());
    // Kept under a name that says it is partial, and said so; nothing under the name a whole
    // one gets.
    EXPECT_EQ(stopped.outputPath, m_folder + "slow-partial.xlsx");
    EXPECT_EQ(stopped.note, Job::kTextStoppedHolds);
    EXPECT_FALSE(QFile::exists(d.Outputs().at(0)));
    const std::vector<std::string> rows = WorkbookRows(stopped.outputPath);
    EXPECT_GE(rows.size(), 11u);
    EXPECT_LT(rows.size(), 201u);
}

// A disk that fills: the export ends with the failure text, for the workbook (its rows or its
// close fail) and for the files of the library (their end says so), and nothing is left in
// the folder: no file under the output's name, no temporary file.
TEST_F(GpsExportJobTest, FullDiskShowsTheFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = WriteDrive("long.kvs", 3000);
    auto run = [&] {
        const auto finish = [&](int code) {
            std::error_code ignored;
            std::filesystem::remove_all(m_dir.path(), ignored);
            std::exit(code);
        };
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 48 * 1024;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            finish(10);
        int code = 0;
        for (Job::Type type :
             {Job::kTypeWorkbook, Job::kTypeKml, Job::kTypeGpsText, Job::kTypeSensorText}) {
            Dialog d;
            d.job().SetFileGroup(Group({path}, 3000000), kScriptKey);
            if (StartAll(&d, {0}, true, type, m_folder).text != Job::kTextNone)
                code = 11;
            else if (d.WaitForText() != Job::kTextWriteFailed)
                code = 12 + type;
            else if (d.job().IsRunning())
                code = 20;
            else if (!testsupport::NamesIn(m_folder.toStdString()).empty())
                code = 30 + type;
        }
        finish(code);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

// A real road: an AVI-family recording exported to a workbook through the real plug-in.
TEST_F(GpsExportJobTest, RoadIntoAWorkbook) {
    const RecordingPlan plan = scriptdrive::AspenPlan();
    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(scriptdrive::WriteAspen(m_dir.file("card"), plan, &files, &error)) << error;
    const GpsRoute route(RecorderFormat::RouteOf(plan));
    const uint64_t digest = testsupport::FileDigest(files[0]);

    Dialog d;
    FileGroupRecord group = Group(files, plan.durationMs);
    group.start = plan.start;
    ASSERT_TRUE(d.job().SetFileGroup(group, "libsorvat_aspen.so"));
    // From the third second to the seventh, both channels into one file.
    const QDateTime start = gpsexport::FileStart(group);
    const Job::Step step = d.job().Start({0, 1}, true, Job::kTypeWorkbook, start.addSecs(3),
                                         start.addSecs(7), m_folder);
    ASSERT_EQ(step.text, Job::kTextNone);
    EXPECT_EQ(d.WaitForText(), Job::kTextFinished);
    const std::vector<std::string> rows = WorkbookRows(step.outputPath);
    ASSERT_EQ(rows.size(), 1u + 5u);  // fixes 3 to 7, once although both files hold them
    for (int i = 0; i < 5; ++i) {
        const GpsFix& fix = route.fixes()[static_cast<size_t>(3 + i)];
        const std::vector<GSensorSample> samples = route.GSensorOfFix(static_cast<size_t>(3 + i));
        const QStringList cells = Cells(rows[static_cast<size_t>(i + 1)]);
        ASSERT_EQ(cells.size(), 11) << rows[static_cast<size_t>(i + 1)];
        EXPECT_EQ(cells[0], QString::number((3 + i) * 10));
        EXPECT_EQ(cells[1], "1");
        EXPECT_NEAR(cells[2].toDouble(), fix.longitude, 1e-6);
        EXPECT_NEAR(cells[3].toDouble(), fix.latitude, 1e-6);
        EXPECT_EQ(cells[6], "1");
        EXPECT_EQ(cells[7], QString::number(GSensorSample::Scaled(samples[0].x, 1024)));
        EXPECT_EQ(cells[10], "1024");
    }
    EXPECT_EQ(testsupport::FileDigest(files[0]), digest);
}

}  // namespace
