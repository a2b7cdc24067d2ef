// The program's set of dialogs behind the video view: the conversion, batch and GPS export
// dialogs shown with the recording the view hands over, the batch list's clips and the control
// bar's marks kept together, the picture sheet run modally, and the dialogs gone whichever of
// the view and the set goes first.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "DlgConvert.h"
#include "DlgConvertBatch.h"
#include "DlgCtrlBar.h"
#include "DlgGetPicture.h"
#include "GPSExport.h"
#include "ScopedXdgHome.h"
#include "Setting.h"
#include "TestSupport.h"
#include "VideoViewDialogs.h"
#include "VideoWindowFakes.h"
#include "ViewTestSettings.h"

namespace {

using testsupport::TempDir;

// Builds a recording group of the given channel count. Channel numbers start at 0 while paths
// start at CH01, so Entry(3)'s third path is /rec/CH03_083000.avi. The count must fit the group's
// channel and path arrays.
FileGroupCopy Entry(int channels) {
    FileGroupCopy e{};
    e.group.count = channels;
    e.group.start = SYSTEMTIME{2026, 5, 0, 12, 8, 30, 0, 0};
    e.group.durationMs = 60000;
    for (int i = 0; i < channels; ++i) {
        e.group.channels[i] = i;
        std::snprintf(e.group.paths[i], AV_PATH_SIZE, "/rec/CH%02d_083000.avi", i + 1);
    }
    return e;
}

class VideoViewDialogs : public ::testing::Test {
protected:
    // The control bar is a child of the view and is handed to the dialog set, so batch clips can
    // put their marks on it.
    void SetUp() override {
        LoadTestSettings();
        UseEnglishTexts();
        m_view = std::make_unique<QWidget>();
        m_view->setGeometry(100, 100, 900, 700);
        m_bar = new CDlgCtrlBar(m_view.get());
        m_dialogs = std::make_unique<CVideoViewDialogs>(m_view.get());
        m_dialogs->SetCtrlBar(m_bar);
    }
    // Dialogs go before the view; resetting a pointer the End test has already emptied does
    // nothing.
    void TearDown() override {
        m_dialogs.reset();
        m_view.reset();
        CSetting::Release();
    }

    testsupport::ScopedXdgHome m_home;
    std::unique_ptr<QWidget> m_view;
    // Owned by m_view as its Qt parent and deleted with it.
    CDlgCtrlBar* m_bar = nullptr;
    std::unique_ptr<CVideoViewDialogs> m_dialogs;
};

TEST_F(VideoViewDialogs, TheDialogsStartHiddenAndShowTheRecordingCentredOverTheView) {
    EXPECT_FALSE(m_dialogs->ConvertDialog()->isVisible());
    EXPECT_FALSE(m_dialogs->BatchDialog()->isVisible());
    EXPECT_FALSE(m_dialogs->GpsExportDialog()->isVisible());
    EXPECT_FALSE(m_dialogs->IsConverting());

    // The operator opens them from the view on the screen (a dialog stays wholly on it).
    m_view->setGeometry(
        QGuiApplication::primaryScreen()->availableGeometry().adjusted(40, 40, -40, -40));
    m_view->show();
    const FileGroupCopy entry = Entry(3);
    const TerminalInfo terminal{};
    m_dialogs->ShowConvert(entry, terminal, "aspen");
    m_dialogs->ShowGpsExport(entry, "aspen");
    const QPoint centre = m_view->mapToGlobal(m_view->rect().center());
    for (CDlgExportBase* dialog : {static_cast<CDlgExportBase*>(m_dialogs->ConvertDialog()),
                                   static_cast<CDlgExportBase*>(m_dialogs->GpsExportDialog())}) {
        EXPECT_TRUE(dialog->isVisible());
        // Up to 2 pixels of Manhattan distance from the view's centre is allowed for rounding.
        EXPECT_LE((dialog->frameGeometry().center() - centre).manhattanLength(), 2);
        // One row per channel, with the recording path in the last column.
        ASSERT_EQ(dialog->List()->topLevelItemCount(), 3);
        EXPECT_EQ(dialog->List()->topLevelItem(2)->text(dialog->List()->columnCount() - 1),
                  QStringLiteral("/rec/CH03_083000.avi"));
    }

    // Moved by the operator, a dialog stays where it was put.
    m_dialogs->GpsExportDialog()->hide();
    // Moved while hidden; showing it again keeps the position but replaces the rows, going from 3
    // to 1.
    m_dialogs->GpsExportDialog()->move(10, 20);
    m_dialogs->ShowGpsExport(Entry(1), "aspen");
    EXPECT_EQ(m_dialogs->GpsExportDialog()->pos(), QPoint(10, 20));
    EXPECT_EQ(m_dialogs->GpsExportDialog()->List()->topLevelItemCount(), 1);
}

TEST_F(VideoViewDialogs, ClipsGoIntoTheBatchListWithTheirMarksAndLeaveTogether) {
    // Each clip's start and end seconds go both into the batch entry and onto the control bar's
    // marks, in the same order.
    m_dialogs->AddBatchClip(Entry(2), 10, 20, "aspen");
    m_dialogs->AddBatchClip(Entry(4), 5, 8, "aspen");
    ASSERT_EQ(m_dialogs->GetBatchCount(), 2);
    EXPECT_EQ(m_dialogs->BatchDialog()->Entry(1).group.count, 4);
    EXPECT_EQ(m_dialogs->BatchDialog()->Entry(1).startSecond, 5);
    EXPECT_EQ(m_dialogs->BatchDialog()->Entry(1).endSecond, 8);
    ASSERT_EQ(m_bar->GetClipMarks().size(), 2u);
    EXPECT_EQ(m_bar->GetClipMarks()[0].start, 10);
    EXPECT_EQ(m_bar->GetClipMarks()[0].end, 20);

    m_dialogs->ShowBatch();
    EXPECT_TRUE(m_dialogs->BatchDialog()->isVisible());
    // Clearing empties the batch list and the bar's marks together.
    m_dialogs->ClearBatch();
    EXPECT_EQ(m_dialogs->GetBatchCount(), 0);
    EXPECT_TRUE(m_bar->GetClipMarks().empty());
}

TEST_F(VideoViewDialogs, ThePictureSheetRunsModallyWithTheRequestAndRemovesItsPictures) {
    TempDir dir;
    // Each picture is listed by its base name without extension; a .bmp and a .jpg are written for
    // each.
    PictureSheetRequest request;
    for (int i = 0; i < 2; ++i) {
        const QString base = QString::fromStdString(dir.file("picture" + std::to_string(i)));
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(base + QStringLiteral(".bmp")));
        ASSERT_TRUE(picture.save(base + QStringLiteral(".jpg")));
        request.pictures.push_back(base);
    }
    request.speedText = QStringLiteral("12.3 km/h");
    // -1 marks that the timer callback never ran.
    int shownPictures = -1;
    QString shownSpeed;
    // RunPictureSheet blocks in its modal loop, so this zero-delay timer fires inside it. It reads
    // the active sheet and rejects it to let the call return.
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<CDlgGetPicture*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        shownPictures = sheet->GetPictureCount();
        shownSpeed = sheet->SpeedLabel()->text();
        sheet->reject();
    });
    m_dialogs->RunPictureSheet(request);
    EXPECT_EQ(shownPictures, 2);
    EXPECT_TRUE(shownSpeed.contains(request.speedText)) << shownSpeed.toStdString();
    // Both files of every picture are removed even though the sheet was rejected.
    for (const QString& base : request.pictures) {
        EXPECT_FALSE(QFile::exists(base + QStringLiteral(".bmp"))) << base.toStdString();
        EXPECT_FALSE(QFile::exists(base + QStringLiteral(".jpg"))) << base.toStdString();
    }
}

// Chooses which owner is destroyed first: the view or the dialog set.
struct EndCase {
    const char* name;
    bool viewFirst;
};
void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class VideoViewDialogsEnd : public VideoViewDialogs,
                            public ::testing::WithParamInterface<EndCase> {};

TEST_P(VideoViewDialogsEnd, TheDialogsGoWithWhicheverGoesFirst) {
    // QPointer becomes null once its widget is deleted, so the checks below pass only if either
    // order deletes all three dialogs.
    QPointer<QWidget> convert = m_dialogs->ConvertDialog();
    QPointer<QWidget> batch = m_dialogs->BatchDialog();
    QPointer<QWidget> gpsExport = m_dialogs->GpsExportDialog();
    if (GetParam().viewFirst)
        m_view.reset();
    else
        m_dialogs.reset();
    EXPECT_TRUE(convert.isNull());
    EXPECT_TRUE(batch.isNull());
    EXPECT_TRUE(gpsExport.isNull());
    // TearDown ends the other one.
}

INSTANTIATE_TEST_SUITE_P(Orders, VideoViewDialogsEnd,
                         ::testing::Values(EndCase{"viewFirst", true}, EndCase{"setFirst", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
