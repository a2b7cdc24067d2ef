// The picture sheet with its notes dialog beside it, as the operator sees them under X.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <cstring>

#include "Cartolo.h"
#include "DlgGetPicture.h"
#include "DlgPrintNotes.h"
#include "PathManager.h"
#include "QtTestSupport.h"
#include "ViewTestSettings.h"
#include "WndImg.h"

namespace {

using testsupport::TempDir;

// A picture like a camera's: a gradient with the channel's name.
QString WriteChannelPicture(const TempDir& dir, int channel) {
    // The hue steps 70 degrees per channel (0, 70, 140, 210), so the four pictures differ in
    // colour as well as in their label.
    QImage picture(352, 240, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 352, 240);
    gradient.setColorAt(0, QColor::fromHsv(channel * 70, 120, 200));
    gradient.setColorAt(1, QColor::fromHsv(channel * 70 + 30, 200, 60));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("CH%1").arg(channel + 1));
    painter.end();
    // The sheet is given base names, so the picture is saved in both formats under the same base.
    const QString base = QString::fromStdString(dir.file("ch" + std::to_string(channel)));
    picture.save(base + QStringLiteral(".bmp"), "BMP");
    picture.save(base + QStringLiteral(".jpg"), "JPG");
    return base;
}

TEST(SheetOnScreen, FourPicturesWithTheNotesDialogBeside) {
    TempDir home;
    TempDir dir;
    LoadTestSettings(home);
    // The path manager points at the binary folder for map and language data. It is reset to the
    // default data root at the end, so later tests start clean.
    CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
    // The map library must be up before the sheet is built. MAP_UnInitialize runs only after the
    // inner block has destroyed the sheet.
    ASSERT_EQ(MAP_Initialize(), 0);
    {
        std::vector<QString> bases;
        for (int channel = 0; channel < 4; ++channel)
            bases.push_back(WriteChannelPicture(dir, channel));
        TerminalInfo terminal{};
        // Copies 7 bytes with no terminator. The rest of the field stays zero from the {}
        // initialisation, which ends the text.
        std::memcpy(terminal.text3, "KV 1234", 7);
        std::memcpy(terminal.text4, "Ana Petrova", 11);
        CDlgGetPicture sheet;
        sheet.AddPictures(bases, terminal, QStringLiteral("116.3912345"),
                          QStringLiteral("39.9073210"), QStringLiteral("62 km/h"), 2);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.Notes()));
        // Waits up to 20 s, polling, until the map reports vehicle id 0, which happens once the
        // given position has been placed.
        QTRY_COMPARE_WITH_TIMEOUT(sheet.Map().VehicleId(), 0, 20000);
        // Clicking the third window chooses that picture for the notes dialog, as an operator
        // would.
        QTest::mouseClick(sheet.PictureWindow(2), Qt::LeftButton);
        sheet.Notes()->NotesEdit()->setPlainText(
            QStringLiteral("Collision at the crossing, 14:03.\nWitness: none."));
        // Gives the window manager time to place and paint both windows before their frames are
        // measured and grabbed.
        QTest::qWait(300);

        // Side by side, the same size, inside the screen.
        const QRect left = sheet.frameGeometry();
        const QRect right = sheet.Notes()->frameGeometry();
        EXPECT_EQ(sheet.size(), sheet.Notes()->size());
        EXPECT_LE(left.right(), right.left());
        QScreen* screen = QGuiApplication::primaryScreen();
        EXPECT_TRUE(screen->geometry().contains(left.united(right)));
        const QRect both = left.united(right);
        // Window id 0 grabs from the whole screen, cut to the rectangle spanning both frames, so
        // the shot also shows the gap between them.
        const QImage shot =
            screen->grabWindow(0, both.x(), both.y(), both.width(), both.height()).toImage();
        // SaveTestShot returns the saved file's path; an empty result means the shot was not
        // written.
        EXPECT_FALSE(testsupport::SaveTestShot(shot, QStringLiteral("picture_sheet")).isEmpty());
        sheet.reject();
    }
    MAP_UnInitialize();
    CPathManager::Instance().Load(CPathManager::DefaultDataRoot());
    // Drops the settings that LoadTestSettings loaded from the temporary home.
    CSetting::Release();
}

}  // namespace
