/*
 * Renders each chart with made-up data in a 760 by 230 window and saves a screenshot of it. Every
 * test only checks that the window was exposed and that saving gave a path. The charts read the
 * same recording, which starts at 9:30 and lasts 20 minutes, and the samples are placed by seconds
 * after its first frame.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <cstring>

#include "CurveTestSupport.h"
#include "QtTestSupport.h"
#include "WndChannelRecord.h"
#include "WndCurveTemplate.h"
#include "WndIO.h"
#include "WndSensor.h"
#include "WndSpeedCurve.h"

namespace {

// The first frame's stamp; At() measures from it.
constexpr uint64_t kFirst = 1'000'000'000ULL;

PlayInfo Recording() {
    PlayInfo info{};
    info.start = SYSTEMTIME{2024, 5, 0, 6, 9, 30, 0, 0};
    info.durationMs = 20 * 60 * 1000;
    info.firstFrameTime = kFirst;
    return info;
}

uint64_t At(int seconds) {
    // Microseconds, matching the division by 1,000,000 in the charts.
    return kFirst + uint64_t(seconds) * 1'000'000;
}

class ChartShots : public testing::Test {
protected:
    void Show(QWidget& chart, const char* name) {
        chart.resize(760, 230);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        // A short wait lets pending repaints finish before the shot is saved.
        QTest::qWait(50);
        EXPECT_FALSE(testsupport::SaveTestShot(&chart, QString::fromLatin1(name)).isEmpty());
    }
    curvetest::ChartHome m_home;
};

TEST_F(ChartShots, Speed) {
    CWndSpeedCurve chart;
    chart.SetFileInfo(Recording());
    for (int s = 0; s < 900; s += 5)
        chart.AddSpeed(At(s), uint32_t(60 + (s % 300) / 2));
    Show(chart, "chart-speed");
}

TEST_F(ChartShots, Sensor) {
    CWndSensor chart;
    chart.SetFileInfo(Recording());
    chart.SetDate(Recording().start);
    for (int s = 0; s < 900; s += 3)
        chart.AddSample(At(s), (s % 120) * 8 - 480, 1024 - (s % 60) * 10, -300 + (s % 90) * 4);
    Show(chart, "chart-sensor");
}

TEST_F(ChartShots, InputsAndOutputs) {
    CWndIO chart;
    AVIOName names{};
    // Each name goes into its own 20-byte slot; names{} leaves the unused bytes zero.
    names.count = 8;
    const char* texts[] = {"Brake", "Left turn", "Right turn", "Reverse",
                           "Door",  "Horn",      "Lights",     "Alarm"};
    for (int i = 0; i < 8; ++i)
        std::memcpy(names.names + 20 * i, texts[i], std::strlen(texts[i]));
    chart.SetFileInfo(Recording());
    chart.SetLineNames(names);
    for (int s = 0; s < 900; s += 20)
        chart.AddIOState(At(s), uint8_t((s / 20) * 37), 0);
    Show(chart, "chart-io");
}

TEST_F(ChartShots, ChannelRecords) {
    CWndChannelRecord chart;
    std::vector<FileGroupCopy> list;
    for (int i = 0; i < 10; ++i) {
        FileGroupCopy copy{};
        // Ten groups of one hour each, starting on odd hours, with every third one flagged as an
        // event.
        copy.group.start = SYSTEMTIME{2024, 5, 0, 6, uint16_t(2 * i + 1), 0, 0, 0};
        copy.group.durationMs = 3600 * 1000;
        copy.group.eventFlag = i % 3 == 2;
        copy.group.count = 3;
        copy.group.channels[0] = 0;
        copy.group.channels[1] = 1 + i % 3;
        copy.group.channels[2] = 5;
        list.push_back(copy);
    }
    chart.SetFileList(&list);
    chart.UpdateRecords();
    Show(chart, "chart-channel-records");
}

TEST_F(ChartShots, TemplateStatusPoints) {
    CWndCurveTemplate chart;
    chart.SetFileInfo(Recording());
    std::vector<TemplateStatusRecord> records;
    for (int i = 0; i < 12; ++i) {
        TemplateStatusRecord r{};
        r.time = SYSTEMTIME{2024, 5, 0, 6, uint16_t(2 * i), 0, 0, 0};
        records.push_back(r);
    }
    chart.SetStatusRecords(records);
    chart.SetItem(2001);
    Show(chart, "chart-template-points");
    // The same widget is shown again after the item changes, giving a second shot.
    chart.SetItem(3002);
    Show(chart, "chart-template-curve");
}

}  // namespace
