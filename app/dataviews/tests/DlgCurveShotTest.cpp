// The curve dialog as the operator sees it under the video: the tree at the left with the
// input/output entry chosen, its chart with lines at the right.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstring>

#include "CurveTestSupport.h"
#include "DlgCurve.h"
#include "QtTestSupport.h"
#include "WndIO.h"

namespace {

TEST(CurveDialogShot, TreeAndInputOutputChart) {
    curvetest::ChartHome home;
    CDlgCurve dialog;
    PlayInfo info{};
    info.start = SYSTEMTIME{2024, 5, 0, 6, 9, 30, 0, 0};
    info.durationMs = 20 * 60 * 1000;
    info.firstFrameTime = 1'000'000'000ULL;
    AVIOName names{};
    names.count = 4;
    const char* lines[] = {"Door", "Brake", "Left", "Right"};
    for (int i = 0; i < 4; ++i)
        std::strncpy(names.names + 20 * i, lines[i], 19);
    CWndIO* io = dialog.GetIOCurve();
    io->SetLineNames(names);
    io->SetFileInfo(info);
    for (int s = 0; s < 900; s += 10)
        io->AddIOState(info.firstFrameTime + uint64_t(s) * 1'000'000, uint8_t(s / 60), 1);
    dialog.resize(1000, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const CWndTree* tree = dialog.GetTree();
    for (const auto& group : tree->Groups())
        for (const TreeEntry& row : group)
            if (row.id == 2005)
                QTest::mouseClick(dialog.GetTree(), Qt::LeftButton, {}, row.rect.center());
    ASSERT_EQ(dialog.GetShownCurve(), CDlgCurve::kIO);
    dialog.repaint();
    QApplication::processEvents();
    EXPECT_FALSE(testsupport::SaveTestShot(&dialog, QStringLiteral("curve-dialog")).isEmpty());
}

}  // namespace
