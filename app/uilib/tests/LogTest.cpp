// The program's log lines: UTF-8 with U+FFFD for a lone surrogate, cut at a character
// boundary; and one folder and one size quota with the engine's log files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>
#include <QFile>

#include "AVPlay.h"
#include "FileUtil.h"
#include "LogWriter.h"
#include "PathUtil.h"
#include "UiLog.h"

namespace {

QByteArray CurrentLog() {
    QFile log(QString::fromStdString(CLogWriter::GetInstance()->CurrentFileName()));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

TEST(UiLog, LoneSurrogatesBecomeTheReplacementCharacter) {
    QString text = QStringLiteral("lone ");
    text += QChar(0xD83D);  // a high surrogate with nothing after it
    text += QStringLiteral(" low ");
    text += QChar(0xDC00);
    text += QStringLiteral(" pair ");
    text += QString::fromUcs4(U"\U0001F600");
    LogText(2, text);
    const QByteArray expected = "lone \xEF\xBF\xBD low \xEF\xBF\xBD pair \xF0\x9F\x98\x80";
    EXPECT_EQ(ToLogText(text), expected);
    EXPECT_TRUE(CurrentLog().contains(expected));
}

TEST(UiLog, LongTextsAreCutBetweenCharacters) {
    const QString text(20000, QChar(0x00E9));  // two bytes each in UTF-8
    const QByteArray bytes = ToLogText(text);
    EXPECT_LE(bytes.size(), CLogWriter::kBufferSize - 24);
    EXPECT_GT(bytes.size(), 10000);
    EXPECT_EQ(bytes.size() % 2, 0);
    EXPECT_EQ(QString::fromUtf8(bytes), QString(bytes.size() / 2, QChar(0x00E9)));
}

void FoundNothing(FileGroupRecord*, void*) {}

// An old log file of some module, as big as the whole quota, without being written.
std::string MakeFullOldLog(const std::string& folder, const char* module) {
    const std::string path = folder + GetExeBaseName() + "----" + module +
                             "----2001-01-01 00-00-00----2001-01-01 00-00-00.log";
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, 6 * 1048576), 0);
    close(fd);
    struct utimbuf old {
        978307200, 978307200
    };  // 2001-01-01
    utime(path.c_str(), &old);
    return path;
}

TEST(UiLog, ProgramAndEngineShareOneFolderAndOneQuota) {
    const std::string folder = GetExeFolder() + "Log/";
    ASSERT_TRUE(CreateFolderPath(folder));

    // The engine's first line opens its file, and opening trims the shared folder.
    const std::string filler = MakeFullOldLog(folder, "filler");
    EXPECT_EQ(AVPLAY_SearchFile("/nonexistent", "libsorvat_none.so", nullptr, FoundNothing), 1);
    EXPECT_FALSE(FileExists(filler)) << "the engine counted the other module's file";
    bool engineFile = false;
    std::vector<FileEntry> entries;
    int64_t total = 0;
    ListFilesOldestFirst(folder, &entries, &total);
    for (const FileEntry& e : entries)
        engineFile |= PathFileName(e.path).find("----libvelarn----") != std::string::npos;
    EXPECT_TRUE(engineFile) << "the engine writes into " << folder;

    // So does the program's.
    const std::string filler2 = MakeFullOldLog(folder, "filler");
    LogText(2, QStringLiteral("program line"));
    EXPECT_EQ(PathFolder(CLogWriter::GetInstance()->CurrentFileName()), folder);
    EXPECT_FALSE(FileExists(filler2)) << "the program counted the other module's file";
}

}  // namespace
